// The terminal front end: raw keys, the text screen in ANSI, graphics through libchafa.
#pragma once

int TerminalMain();
