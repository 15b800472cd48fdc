/*
 * Builds the exceptions and failure values for errors and refusals. RunError and FailedRead share
 * RunErrorLine, so a failure handed to StopWith later throws the same ProgramStop that RunError
 * would have thrown at once.
 */
#include "pc/RunError.h"

static std::string RunErrorLine(int code, const std::string& detail) {
  return "Runtime error " + std::to_string(code) + ": " + detail;
}

void RunError(int code, const std::string& detail) { throw ProgramStop{code, RunErrorLine(code, detail)}; }

ReadFailure FailedRead(int code, const std::string& detail) { return {false, code, RunErrorLine(code, detail)}; }

ReadFailure RefusedRead(const std::string& message) { return {true, 0, message}; }

void StopWith(const ReadFailure& failure) {
  if (failure.Refused) throw Refusal{failure.Message};
  throw ProgramStop{failure.Code, failure.Message};
}

void QuietExit() { throw ProgramStop{0, ""}; }

void Refuse(const std::string& message) { throw Refusal{message}; }

std::string ShownInput(std::string_view input) {
  // An input of 40 bytes stays as it is; one of 41 becomes its first 40 and the dots, 43 in all.
  if (input.size() <= InputShown) return std::string(input);
  return std::string(input.substr(0, InputShown)) + "...";
}

std::string QuoteInput(std::string_view input) { return "\"" + ShownInput(input) + "\""; }
