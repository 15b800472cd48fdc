// Running the whole program: in process on a script of keys, or the real binary
// with its keys on standard input.
#pragma once
#include <functional>
#include <string>

#include "app/Program.h"
#include "frontends/headless/Headless.h"
#include "support/TestSupport.h"

// The whole program on a script of key bytes.
ProgramEnd RunScript(const std::string& script, std::function<void()> observer = nullptr);

// The real binary in the current folder, keys from standard input; arguments go
// on its command line as they stand.
struct BinaryEnd {
  int Code;  // exit code; -1 when it did not exit normally
  std::string Out, Err;
};
BinaryEnd RunBinary(const std::string& keys, const std::string& arguments = "");
