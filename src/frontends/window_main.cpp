// veltor-window: the program in a window of its own, for desktops whose terminals
// cannot show a picture's pixels.
#include "frontends/window/Window.h"

int main() { return WindowMain(); }
