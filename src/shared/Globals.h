// The shared records of the program. They live for the whole run, start all zero,
// and each operation leaves in them what it read or wrote last.
#pragma once
#include <cstdint>

#include "shared/BitmapHeader.h"

constexpr int NameLength = 12;        // an 8.3 file name
constexpr int RowBufferSize = 2048;   // the widest row any operation handles

struct SettingsRecord {
  bool OutputCreated;          // a hidden-image output has been written in this run
  int16_t RepeatMax;           // width of the pattern picture
  int16_t RepeatScale;         // repeat distance in pixels
  int16_t VideoMode;           // last answer to the video-mode question
  char InputName[NameLength + 1];    // depth map
  char OutputName[NameLength + 1];   // hidden-image output
  char PatternName[NameLength + 1];  // pattern tile
  char ColorMapName[NameLength + 1]; // colour-map text file
  double ZScale;               // 0..2, always a value a 6-byte real holds
  char Symmetry[4 + 1];        // "LTR", "SYMM" or "RTL"
  char HideType[6 + 1];        // "NORMAL" or "INVERT"
};

struct RgbEntry {
  uint8_t Red, Green, Blue, Zero;
};

struct RgbQuad {
  uint8_t Blue, Green, Red, Reserved;
};

struct RlePairRecord {
  uint8_t Count, Value;
};

extern SettingsRecord Settings;
extern bool QuitRequested;               // ends the main loop
extern BitmapHeader ImageHeader;         // headers of the picture read, shown, reported or generated last
extern BitmapHeader PatternHeader;       // headers of the pattern file
extern uint8_t RowBuffer[RowBufferSize]; // one pixel row of palette indexes
extern RgbQuad FilePalette[256];         // palette block of the BMP file read last, in file order
extern RgbEntry WorkingPalette[256];     // the program's copy of the display palette
extern RlePairRecord RlePair;            // the RLE8 pair read last, kept between calls

void ResetGlobals();  // everything back to zero, as before start-up (tests)

// Copies text into a fixed name field, cut to its length.
template <int N>
void SetText(char (&field)[N], const char* text) {
  int i = 0;
  for (; i < N - 1 && text[i]; ++i) field[i] = text[i];
  field[i] = 0;
}
