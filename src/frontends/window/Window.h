// The window front end: the PC screen in one desktop window, pixels as they are.
#pragma once

int WindowMain();
