// veltor-window: the program in a window of its own, for desktops whose terminals
// cannot show a picture's pixels.
#include "frontends/Help.h"
#include "frontends/window/Window.h"

int main(int argc, char** argv) {
  if (AnswerHelpOrVersion(argc, argv, "veltor-window")) return 0;  // no window for these
  return WindowMain();
}
