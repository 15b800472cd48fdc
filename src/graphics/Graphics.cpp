#include "graphics/Graphics.h"

#include <cmath>
#include <cstdio>

#include "app/Console.h"
#include "app/Globals.h"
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

// The colour count of the picture-size line: 2 to the power of the bit count.
static void WriteColorCount(unsigned bitCount) {
  char text[400];
  if (bitCount < 63)
    std::snprintf(text, sizeof text, "%3llu", 1ULL << bitCount);
  else
    std::snprintf(text, sizeof text, "%3.0Lf", std::ldexp(1.0L, static_cast<int>(bitCount)));
  TsWrite(text);
}

int16_t AskVideoMode() {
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
    int32_t answer = ReadInteger();
    if (answer >= 0 && answer < GraphicsModeCount) {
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
