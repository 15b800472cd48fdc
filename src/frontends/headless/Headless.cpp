/*
 * Runs the program without a real device: keys come from a script held in memory, and presents,
 * frame points, tones, delays and notices are only counted or stored in the Headless record.
 * HeadlessStart has to come before a run, because it clears the shared state, loads the script and
 * installs the device functions. The program then pulls its keys through ScriptedKeys until the
 * script is used up. PrintTextScreen does not depend on the script: it turns the text screen in
 * memory into lines of UTF-8.
 */
#include "frontends/headless/Headless.h"

#include <string>

#include "shared/Globals.h"
#include "pc/Device.h"
#include "pc/GraphicsKernel.h"
#include "pc/CodePage.h"
#include "pc/KeyIntake.h"
#include "pc/Keyboard.h"
#include "pc/RunError.h"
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
static void RecordNotice(const char* text) { Headless.Notices.emplace_back(text); }

// One key at a time, as the real binary takes them: Ctrl-C in a script ends the run
// where it stands in the script.
static bool ScriptedKeys() {
  if (Observer) Observer();
  auto* bytes = reinterpret_cast<const uint8_t*>(ScriptBytes.data());
  while (NextByte < ScriptBytes.size()) {
    TakenKeys taken = KbTakeBytes(bytes + NextByte, ScriptBytes.size() - NextByte, false, 1, KeyBytes::Piped);
    // Bytes can be consumed without giving a key, so the position moves first and the loop tries
    // the rest.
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
  PcInstallDevice({.Present = CountPresent, .WaitForKeys = ScriptedKeys, .FramePoint = CountFrame, .Tone = RecordTone,
                   .Silence = RecordSilence, .Delay = RecordDelay, .Notice = RecordNotice});
}

bool PrintTextScreen(std::FILE* out) {
  std::string screen;
  screen.reserve(TextRows * (TextColumns + 1));
  for (int row = 1; row <= TextRows; ++row) {
    char buffer[TextColumns];
    for (char c : TsRowText(row, buffer)) {
      // Printable ASCII is its own UTF-8, and most of a screen.
      if (c >= ' ' && c <= '~')
        screen += c;
      else
        screen += Cp437ToUtf8(static_cast<uint8_t>(c));
    }
    screen += '\n';
  }
  // A full disk may show only when buffered bytes are flushed, so both results count. fflush
  // stands first so that it runs even after a short write.
  bool written = std::fwrite(screen.data(), 1, screen.size(), out) == screen.size();
  return std::fflush(out) == 0 && written;
}

