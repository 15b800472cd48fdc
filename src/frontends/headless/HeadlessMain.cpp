// The real binary when standard input is not a terminal: keys from standard
// input, the final text screen printed at the end.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "app/Program.h"
#include "frontends/headless/Headless.h"
#include "pc/Device.h"
#include "pc/KeyIntake.h"
#include "pc/Signals.h"
#include "pc/TextScreen.h"


// Standard input, decoded a key at a time; bytes from PendingStart on are not decoded yet.
static std::vector<uint8_t> Pending;
static size_t PendingStart;
static bool InputEnded;

static bool StandardInputKeys() {
  for (;;) {
    TakenKeys taken = KbTakeBytes(Pending.data() + PendingStart, Pending.size() - PendingStart, !InputEnded, 1,
                                   KeyBytes::Piped);
    PendingStart += taken.Consumed;
    if (taken.Keys > 0) return true;
    if (taken.Consumed > 0) continue;
    if (InputEnded) return false;
    Pending.erase(Pending.begin(), Pending.begin() + static_cast<long>(PendingStart));
    PendingStart = 0;
    uint8_t chunk[4096];
    ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got > 0)
      Pending.insert(Pending.end(), chunk, chunk + got);
    else if (got == 0 || errno != EINTR)
      InputEnded = true;
  }
}

static void RealDelay(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
// Standard error is beside the screen that standard output receives at the end.
static void PrintNotice(const char* text) { std::fprintf(stderr, "veltor: %s\n", text); }

// A scripted run has no terminal to give back: a signal ends it at once.
int HeadlessMain() {
  EndOnFatalSignals();
  PcInstallDevice({.WaitForKeys = StandardInputKeys, .Delay = RealDelay, .Notice = PrintNotice});
  TsReset();
  ProgramEnd end = RunVeltor();
  // The line first: printing the screen may wait on a full pipe, and a signal then ends the run at once.
  if (!end.Message.empty()) std::fprintf(stderr, "%s\n", end.Message.c_str());
  if (end.StartedUp && !PrintTextScreen(stdout)) {
    std::fprintf(stderr, "veltor: the final screen could not be written to standard output: %s\n",
                 std::strerror(errno));
    // A run-time error or a stop came first and keeps its code; only Q's 0 and 1 would say all went well.
    if (end.Code == 0 || end.Code == 1) return ExitScreenLost;
  }
  return end.Code;
}
