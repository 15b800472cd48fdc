#include "graphics/Graphics.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "shared/Console.h"
#include "shared/Globals.h"
#include "pc/BesideScreen.h"
#include "pc/Device.h"
#include "pc/GraphicsKernel.h"
#include "pc/TextScreen.h"

constexpr int BeepHertz = 550;
constexpr int BeepMilliseconds = 200;

static const char* const ModeLines[GraphicsModeCount] = {
    "(0)   320x200x256", "(1)   640x400x256", "(2)   640x480x256", "(3)   800x600x256",
    "(4)  1024x768x256", "(5)   640x350x256", "(6) 1280x1024x256"};

// The kernel's two numbers: which driver, which of its modes.
static int16_t GraphDriver, GraphMode;

void RegisterGraphicsDriver() { GkInstallUserDriver("SVGA256", AskVideoMode); }

// 2 to the power bits, exactly, in decimal. The bit count is a 16-bit header
// field, so the number can run to 19729 digits; it gets all of them.
static std::string PowerOfTwo(unsigned bits) {
  constexpr uint32_t LimbBase = 1000000000;  // nine decimal digits per limb
  constexpr unsigned StepBits = 29;          // a limb shifted this far, plus its carry, fits 64 bits
  std::vector<uint32_t> limbs{1};            // least significant first
  while (bits > 0) {
    const unsigned step = std::min(bits, StepBits);
    uint64_t carry = 0;
    for (uint32_t& limb : limbs) {
      const uint64_t value = (uint64_t{limb} << step) + carry;
      limb = static_cast<uint32_t>(value % LimbBase);
      carry = value / LimbBase;
    }
    if (carry > 0) limbs.push_back(static_cast<uint32_t>(carry));
    bits -= step;
  }
  std::string text = std::to_string(limbs.back());
  for (auto limb = limbs.rbegin() + 1; limb != limbs.rend(); ++limb) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09u", static_cast<unsigned>(*limb));
    text += digits;
  }
  return text;
}

// The colour count of the picture-size line: right-aligned in 3 characters, or as wide as it needs.
static void WriteColorCount(unsigned bitCount) {
  std::string count = PowerOfTwo(bitCount);
  if (count.size() < 3) count.insert(0, 3 - count.size(), ' ');
  TsWrite(count);
}

// The hint beside the question: each mode's number and size.
static void HintModeSizes() {
  std::string hint;
  for (int mode = 0; mode < GraphicsModeCount; ++mode)
    hint += (mode ? "  " : "") + std::to_string(mode) + " " + std::to_string(GraphicsModes[mode].Width) + "x" +
            std::to_string(GraphicsModes[mode].Height);
  PcSetHint(hint);
}

// The same as keys, with the line's own two: a mode is typed, then Enter.
static std::string ModeKeys() {
  std::string keys;
  for (int mode = 0; mode < GraphicsModeCount; ++mode)
    keys += std::to_string(mode) + " " + std::to_string(GraphicsModes[mode].Width) + "x" +
            std::to_string(GraphicsModes[mode].Height) + "\n";
  return keys + "Backspace\nEnter";
}

int16_t AskVideoMode() {
  HintModeSizes();
  // An answer outside the seven modes is asked again: nothing can be drawn in it.
  for (;;) {
    TsClear();
    TsWrite("Current Picture Size: ");
    WriteNumber(ImageHeader.Info.biWidth), TsWrite("x"), WriteNumber(ImageHeader.Info.biHeight), TsWrite("x");
    WriteColorCount(ImageHeader.Info.biBitCount);
    TsWriteLn();
    TsWrite("Which Video Mode would you like to use?"), TsWriteLn();
    for (const char* line : ModeLines) TsWrite(line), TsWriteLn();
    TsWrite("> ");
    PcSetKeys(ModeKeys());
    int32_t answer = ReadInteger();
    if (answer >= 0 && answer < GraphicsModeCount) {
      PcSetHint("");
      Settings.VideoMode = static_cast<int16_t>(answer);
      return Settings.VideoMode;
    }
  }
}

void OpenGraphics() {
  GkInstallUserDriver("SVGA256", AskVideoMode);
  GraphDriver = GraphicsDetect;
  GkInitGraph(GraphDriver, GraphMode);
}

void CloseGraphics() { GkCloseGraph(); }

void Beep() {
  PcPresent();  // the picture is complete when the beep sounds
  PcTone(BeepHertz);
  PcDelay(BeepMilliseconds);
  PcSilence();
}
