#include "pc/RunError.h"

void RunError(int code, const std::string& detail) {
  throw ProgramStop{code, "Runtime error " + std::to_string(code) + ": " + detail};
}

void QuietExit() { throw ProgramStop{0, ""}; }

void Refuse(const std::string& message) { throw Refusal{message}; }
