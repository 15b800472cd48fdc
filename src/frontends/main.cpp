// veltor: the terminal when standard input is one, else keys from standard input
// and the final text screen printed, so that runs can be scripted.
#include <unistd.h>

#include "frontends/Help.h"
#include "frontends/headless/Headless.h"
#include "frontends/terminal/Terminal.h"

int main(int argc, char** argv) {
  if (int code = AnswerArguments(argc, argv, "veltor"); code >= 0) return code;
  return isatty(STDIN_FILENO) ? TerminalMain() : HeadlessMain();
}
