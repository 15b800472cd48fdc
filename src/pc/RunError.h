// The two ways a routine leaves the normal flow, and the failure of a read that
// may fail and be told.
//
// ProgramStop ends the whole program with an exit code: a run-time error
// ("Runtime error N: ..."), the quiet end after an unknown compression (code 0),
// input that ran out in a scripted run (3) or an interrupt from the terminal.
// Refusal goes back to the main menu when a file or a request lies outside what
// the program can hold; the checks come before any file is created or truncated.
// ReadFailure is neither: it is what a read whose caller may go on without it (a
// colour map at the palette keys) gives back, for the caller to tell or to stop
// with, so that no ProgramStop is ever caught and told apart by its number.
#pragma once
#include <string>
#include <string_view>

struct ProgramStop {
  int Code;
  std::string Message;  // written to standard error after the screen is restored; may be empty
};

struct Refusal {
  std::string Message;  // shown on the text screen before the menu returns
};

// The numbers the program knows.
constexpr int ErrorFileNotFound = 2;
constexpr int ErrorDiskRead = 100;
constexpr int ErrorDiskWrite = 101;
constexpr int ErrorInvalidNumber = 106;
constexpr int ExitInputEnded = 3;

// Input shown in a message, cut to its first 40 characters with "..." after them:
// enough to recognise it, however long it is. QuoteInput puts it in double quotes.
constexpr size_t InputShown = 40;
std::string ShownInput(std::string_view input);
std::string QuoteInput(std::string_view input);

// What a read that may fail and be told gives instead of stopping: the run-time
// error or the refusal it would have been.
struct ReadFailure {
  bool Refused;         // a refusal; else the run-time error Code
  int Code;
  std::string Message;  // as the run-time error or the refusal would say it
};
ReadFailure FailedRead(int code, const std::string& detail);
ReadFailure RefusedRead(const std::string& message);
// The stop or the refusal the failure stands for.
[[noreturn]] void StopWith(const ReadFailure& failure);

[[noreturn]] void RunError(int code, const std::string& detail);
[[noreturn]] void QuietExit();
[[noreturn]] void Refuse(const std::string& message);
