#include "frontends/terminal/Terminal.h"

#include "frontends/headless/Headless.h"

int TerminalMain() { return HeadlessMain(); }
