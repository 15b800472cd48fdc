/*
 * Defines the shared records; static storage starts them at zero and ResetGlobals brings that
 * state back, so a record added here needs its line there too.
 */
#include "shared/Globals.h"

#include <cstring>

SettingsRecord Settings;
bool QuitRequested;
BitmapHeader ImageHeader;
BitmapHeader PatternHeader;
uint8_t RowBuffer[RowBufferSize];
RgbQuad FilePalette[256];
RgbEntry WorkingPalette[256];
RlePairRecord RlePair;

void ResetGlobals() {
  Settings = SettingsRecord{};
  QuitRequested = false;
  ImageHeader = BitmapHeader{};
  PatternHeader = BitmapHeader{};
  std::memset(RowBuffer, 0, sizeof RowBuffer);
  std::memset(FilePalette, 0, sizeof FilePalette);
  std::memset(WorkingPalette, 0, sizeof WorkingPalette);
  RlePair = RlePairRecord{};
}
