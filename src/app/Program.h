// The program's entry: start-up, then the main menu pass after pass until Q.
#pragma once
#include <string>

struct ProgramEnd {
  int Code;             // the exit code
  std::string Message;  // for standard error once the screen is restored; may be empty
  bool StartedUp = true;  // false: it ended before the first menu, with no screen to show
};

// Runs the whole program on the devices the front end has installed. Every stop
// (Q, a run-time error, the quiet end, the input ending) comes back here.
ProgramEnd RunVeltor();

// The folder holding the start-up files beside the program (installed, or made by
// the build); where the installation puts them when neither is there.
std::string StartUpFilesFolder();

void StartUp();
void ReadPatternHeader();
// The same for a pattern of any name, which veltor-hide takes from its command line.
void ReadPatternHeaderOf(const char* name);
