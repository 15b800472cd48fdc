// Writing to the terminal, and the undo steps of its modes. Everything here may
// run inside a signal handler: only write, and plain stores into sig_atomic_t.
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "frontends/terminal/TerminalDevice.h"

constexpr int UndoCapacity = 8;

static int OutputFd = STDOUT_FILENO;
static UndoStep UndoSteps[UndoCapacity];
static volatile sig_atomic_t UndoCount;

void TerminalUseFd(int fd) { OutputFd = fd; }
int TerminalFd() { return OutputFd; }

void TerminalWrite(const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = write(OutputFd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone: nothing left to show it
    bytes += written;
    count -= static_cast<size_t>(written);
  }
}

void PushUndo(UndoStep step) {
  int count = UndoCount;
  for (int i = 0; i < count; ++i)
    if (UndoSteps[i] == step) return;
  if (count == UndoCapacity) return;
  UndoSteps[count] = step;
  UndoCount = count + 1;
}

void RunUndoSteps() {
  // Each step is taken off before it runs, so a crash inside one does not run it again.
  for (int count = UndoCount; count > 0; count = UndoCount) {
    UndoCount = count - 1;
    UndoSteps[count - 1]();
  }
}
