#include "frontends/headless/Headless.h"

#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <string>
#include <thread>

#include "app/Globals.h"
#include "app/Program.h"
#include "pc/Device.h"
#include "pc/GraphicsKernel.h"
#include "pc/KeyDecoder.h"
#include "pc/Keyboard.h"
#include "pc/RunError.h"
#include "pc/TextScreen.h"

HeadlessRecord Headless;

static std::vector<uint8_t> ScriptKeys;
static size_t NextKey;
static std::function<void()> Observer;

static void CountPresent() { ++Headless.Presents; }
static void CountFrame() { ++Headless.FramePoints; }
static void RecordTone(int hertz) { Headless.Tones.push_back(hertz); }
static void RecordSilence() { Headless.Tones.push_back(0); }
static void RecordDelay(int milliseconds) { Headless.DelayMilliseconds += milliseconds; }
static void NoSwitch(bool) {}

// Ctrl-C in a script ends the run as it ends the real binary's.
static bool ScriptedKeys() {
  if (Observer) Observer();
  if (NextKey >= ScriptKeys.size()) return false;
  uint8_t key = ScriptKeys[NextKey++];
  if (key == KeyInterrupt) throw ProgramStop{ExitOnInterrupt, ""};
  KbPush(key);
  ++Headless.KeysHandedOut;
  return true;
}

void HeadlessStart(std::string_view script, std::function<void()> observer) {
  ResetGlobals();
  TsReset();
  KbClear();
  GkReset();
  Headless = HeadlessRecord{};
  ScriptKeys.clear();
  NextKey = 0;
  auto* bytes = reinterpret_cast<const uint8_t*>(script.data());
  for (size_t at = 0; at < script.size();) {
    DecodedKey key = DecodeKey(bytes + at, script.size() - at, false);
    ScriptKeys.push_back(key.Code);
    at += key.Consumed;
  }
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
    DecodedKey key = DecodeKey(Pending.data() + PendingStart, Pending.size() - PendingStart, !InputEnded);
    if (key.Consumed > 0) {
      PendingStart += key.Consumed;
      if (key.Code == KeyInterrupt) throw ProgramStop{ExitOnInterrupt, ""};
      KbPush(key.Code);
      return true;
    }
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

int HeadlessMain() {
  Device = DeviceHooks{Nothing, StandardInputKeys, Nothing, NoTone, Nothing, RealDelay, NoSwitch};
  TsReset();
  ProgramEnd end = RunVeltor();
  PrintTextScreen(stdout);
  if (!end.Message.empty()) std::fprintf(stderr, "%s\n", end.Message.c_str());
  return end.Code;
}
