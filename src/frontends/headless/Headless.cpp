#include "frontends/headless/Headless.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "app/Globals.h"
#include "app/Program.h"
#include "pc/Device.h"
#include "pc/GraphicsKernel.h"
#include "pc/KeyDecoder.h"
#include "pc/KeyIntake.h"
#include "pc/Keyboard.h"
#include "pc/Files.h"
#include "pc/RunError.h"
#include "pc/Signals.h"
#include "pc/TextScreen.h"

HeadlessRecord Headless;

static std::string ScriptBytes;
static size_t NextByte;
static std::function<void()> Observer;

static void CountPresent() { ++Headless.Presents; }
static void CountFrame() { ++Headless.FramePoints; }
static void RecordTone(int hertz) { Headless.Tones.push_back(hertz); }
static void RecordSilence() { Headless.Tones.push_back(0); }
static void RecordDelay(int milliseconds) { Headless.DelayMilliseconds += milliseconds; }
static void NoSwitch(bool) {}

// One key at a time, as the real binary takes them: Ctrl-C in a script ends the run
// where it stands in the script.
static bool ScriptedKeys() {
  if (Observer) Observer();
  auto* bytes = reinterpret_cast<const uint8_t*>(ScriptBytes.data());
  while (NextByte < ScriptBytes.size()) {
    TakenKeys taken = KbTakeBytes(bytes + NextByte, ScriptBytes.size() - NextByte, false, 1);
    NextByte += taken.Consumed;
    if (taken.Keys > 0) {
      ++Headless.KeysHandedOut;
      return true;
    }
  }
  return false;
}

void HeadlessStart(std::string_view script, std::function<void()> observer) {
  ResetGlobals();
  TsReset();
  KbClear();
  GkReset();
  Headless = HeadlessRecord{};
  ScriptBytes.assign(script);
  NextByte = 0;
  Observer = std::move(observer);
  Device = DeviceHooks{CountPresent, ScriptedKeys, CountFrame, RecordTone, RecordSilence, RecordDelay, NoSwitch};
}

void PrintTextScreen(std::FILE* out) {
  for (int row = 1; row <= TextRows; ++row) {
    char buffer[TextColumns];
    std::string line;
    for (char c : TsRowText(row, buffer)) line += Cp437ToUtf8(static_cast<uint8_t>(c));
    std::fprintf(out, "%s\n", line.c_str());
  }
  std::fflush(out);
}

// Standard input, decoded a key at a time; bytes from PendingStart on are not decoded yet.
static std::vector<uint8_t> Pending;
static size_t PendingStart;
static bool InputEnded;

static bool StandardInputKeys() {
  for (;;) {
    TakenKeys taken = KbTakeBytes(Pending.data() + PendingStart, Pending.size() - PendingStart, !InputEnded, 1);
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
static void Nothing() {}
static void NoTone(int) {}

// A scripted run has no terminal to give back: a signal ends it at once, only
// without leaving a half-written file.
static void OnFatalSignal(int signal) {
  RemovePartialFiles();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

static void WatchFatalSignals() {
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : StopSignals) sigaction(signal, &action, nullptr);
  for (int signal : CrashSignals) sigaction(signal, &action, nullptr);
  for (int signal : IgnoredSignals) std::signal(signal, SIG_IGN);
}

int HeadlessMain() {
  WatchFatalSignals();
  Device = DeviceHooks{Nothing, StandardInputKeys, Nothing, NoTone, Nothing, RealDelay, NoSwitch};
  TsReset();
  ProgramEnd end = RunVeltor();
  if (end.StartedUp) PrintTextScreen(stdout);
  if (!end.Message.empty()) std::fprintf(stderr, "%s\n", end.Message.c_str());
  return end.Code;
}
