// The command line both programs share: --help and --version answer at once,
// before any terminal or window is touched; other arguments are ignored.
#pragma once

// True when an argument asked for the help or the version, which is then printed.
bool AnswerHelpOrVersion(int argc, char** argv, const char* program);
