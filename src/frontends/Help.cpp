/*
 * Decides from the command line alone whether the program starts. The arguments are all checked
 * first; a wrong one ends in the usage on standard error, and only a clean list gets the help or
 * the version on standard output. The text to print and the exit code are settled here, while the
 * caller does the exiting.
 */
#include "frontends/Help.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/Program.h"
#include "app/StartUpFiles.h"

// One screen for someone who typed the program's name with --help to see what it is.
static void PrintHelp() {
  std::string folder = StartUpFilesFolder();
  // The %s places are filled by position: version, pattern, depth map, colour map, folder, manual.
  // A sentence moved within the text needs its argument moved with it.
  std::printf(
      "veltor %s - makes hidden-image stereograms from a depth map and a pattern tile,\n"
      "both 8-bit BMP pictures, driven by single keys from a text menu.\n"
      "\n"
      "usage: veltor | veltor-window   (in the terminal | in a window of its own)\n"
      "       veltor --help | --version   (any other argument: exit code 64)\n"
      "It works on the files of the folder it is started in: the pattern %s must\n"
      "be there; the depth map %s, the colour map %s and the output\n"
      "HIDDEN.BMP are the other defaults. The start-up files are in\n"
      "%s.\n"
      "\n"
      "Keys at the main menu, in upper or lower case:\n"
      "  H  hide the input in the pattern: type a video mode and press Enter (2 is\n"
      "     640x480); at the beep 0..8 try random palettes, M the colour map, O the\n"
      "     pattern's palette; any other key writes HIDDEN.BMP with the last one\n"
      "  C  change a file name: then I, P, O or C (input, pattern, output, colour map)\n"
      "  D  display a file: I, P, O or C     I  information about a file: I, P, O or C\n"
      "  G  generate standard files: I, P, O (the same as H) or C\n"
      "  Z  z-scale 0..2   R  repeat scale   S  symmetry   T  type of hide   Q  quit\n"
      "\n"
      "Exit codes: 0 after Q, 1 after Q when anything was refused (\"Not done: ...\");\n"
      "2, 100, 101, 106 after a run-time error; 3 when piped keys run out; 4 when the\n"
      "final screen cannot be written to standard output; 64 for a wrong argument.\n"
      "A picture as a depth map: veltor-depthmap MINE.PNG MINE.BMP (beside veltor).\n"
      "The manual: man veltor, and %s in the folder of the start-up files.\n",
      VELTOR_VERSION, StartUpPattern, StartUpDepthMap, StartUpColorMap, folder.c_str(), StartUpManual);
}

// An argument shown as typed, but no control character reaches the terminal.
static std::string Printable(std::string_view argument) {
  std::string shown;
  // Where char is signed, bytes from 128 up are negative and would count as below a space without
  // the cast. The UTF-8 letter C3 A9 keeps both bytes (195 and 169), while a tab (9) or DEL (127)
  // becomes '?'.
  for (char c : argument) shown += static_cast<unsigned char>(c) < ' ' || c == 127 ? '?' : c;
  return shown;
}

// A name alone is most often a picture meant to be opened: the menu names files.
static int RefuseArgument(std::string_view argument, const char* program) {
  std::fprintf(stderr,
               "%s: unknown argument \"%s\"\n"
               "usage: %s [--help | --version]\n"
               "It works on the files of the folder it starts in; at its menu C then I names the\n"
               "depth map, C then P the pattern.\n",
               program, Printable(argument).c_str(), program);
  return ExitUsage;
}

int AnswerArguments(int argc, char** argv, const char* program) {
  // The whole list is checked before anything is answered: "--help x" refuses x and prints no
  // help.
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument != "--help" && argument != "--version") return RefuseArgument(argument, program);
  }
  // This must come before argv[1] is read.
  if (argc < 2) return -1;
  // The first argument decides: "--version --help" prints the version only.
  if (std::string_view(argv[1]) == "--help")
    PrintHelp();
  else
    std::printf("%s %s\n", program, VELTOR_VERSION);
  return 0;
}
