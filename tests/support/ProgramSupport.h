// Running the whole program: in process on a script of keys, or the real binary
// with its keys on standard input.
#pragma once
#include <sys/resource.h>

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
  int Signal = 0;     // the signal it died of
  bool Hung = false;  // it had not ended after half a minute, and was killed
};
BinaryEnd RunBinary(const std::string& keys, const std::string& arguments = "");

// The same under resource limits, or stopped by a signal: with Signal set, the
// signal is sent once SignalWhen says so, and only then does standard input end.
struct BinaryOptions {
  std::string Arguments;
  rlim_t FileSize = RLIM_INFINITY;
  rlim_t AddressSpace = RLIM_INFINITY;
  int Signal = 0;
  std::function<bool(pid_t)> SignalWhen;  // given the program's process
};

// True while the process holds a file of the current folder that has no name yet
// (or its hidden name beside the one it is to take): a file being written.
bool WritingInFolder(pid_t process);
BinaryEnd RunBinaryWith(const std::string& keys, const BinaryOptions& options);
