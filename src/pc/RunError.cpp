/*
 * Turns each way out into a thrown value, which unwinds the callers up to a handler.
 */
#include "pc/RunError.h"

void RunError(int code, const std::string& detail) {
  throw ProgramStop{code, "Runtime error " + std::to_string(code) + ": " + detail};
}

void QuietExit() { throw ProgramStop{0, ""}; }

void Refuse(const std::string& message) { throw Refusal{message}; }

std::string ShownInput(std::string_view input) {
  // Exactly 40 characters pass unchanged; 41 become 40 and the dots.
  if (input.size() <= InputShown) return std::string(input);
  return std::string(input.substr(0, InputShown)) + "...";
}

std::string QuoteInput(std::string_view input) { return "\"" + ShownInput(input) + "\""; }
