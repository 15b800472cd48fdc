// veltor-window: the program in a window of its own, for desktops whose terminals
// cannot show a picture's pixels.
#include "frontends/Help.h"
#include "frontends/window/Window.h"

int main(int argc, char** argv) {
  if (int code = AnswerArguments(argc, argv, "veltor-window"); code >= 0) return code;  // no window for these
  return WindowMain();
}
