#pragma once
// The graphics screen opened the way the program opens it, for the machine's drawing tests.

#include <cstdint>

#include "pc/GraphicsKernel.h"

namespace {

int16_t RequestedMode = 0;
int16_t AnswerRequestedMode() { return RequestedMode; }

// The named driver and automatic detection, as at start-up; its answer is the mode asked for.
void OpenMode(int16_t mode) {
  RequestedMode = mode;
  GkInstallUserDriver("SVGA256", AnswerRequestedMode);
  int16_t driver = GraphicsDetect, answer = 0;
  GkInitGraph(driver, answer);
}

}  // namespace
