#include "support/ProgramSupport.h"

#include <sys/wait.h>

#include <cstdlib>

ProgramEnd RunScript(const std::string& script, std::function<void()> observer) {
  HeadlessStart(script, std::move(observer));
  return RunVeltor();
}

BinaryEnd RunBinary(const std::string& keys, const std::string& arguments) {
  WriteFileBytes("keys.txt", std::vector<uint8_t>(keys.begin(), keys.end()));
  std::string command = std::string(VELTOR_BINARY) + " " + arguments + " < keys.txt > out.txt 2> err.txt";
  int status = std::system(command.c_str());
  auto text = [](const char* name) {
    std::vector<uint8_t> bytes = ReadFileBytes(name);
    return std::string(bytes.begin(), bytes.end());
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text("out.txt"), text("err.txt")};
}
