// The command line both programs share: --help and --version answer at once,
// before any terminal or window is touched; any other argument is a mistake.
#pragma once

constexpr int ExitUsage = 64;  // the usage was wrong: nothing was started

// What the arguments ask before the program may start: -1 to start it, else the
// exit code, once the help or the version is printed, or the usage on standard
// error for any other argument.
int AnswerArguments(int argc, char** argv, const char* program);
