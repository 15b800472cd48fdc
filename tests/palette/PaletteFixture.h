// What the palette tests share: both palettes filled with markers that differ
// from each other and from entry to entry, so an entry that should not change, or
// a channel that lands in the wrong place, shows at once.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "shared/Globals.h"
#include "pc/GraphicsKernel.h"
#include "frontends/headless/Headless.h"
#include "support/TestSupport.h"

using Rgb = std::array<int, 3>;

inline Rgb WorkingMarker(int k) { return {k, 255 - k, (k * 5 + 3) & 255}; }
inline Rgb DisplayMarker(int k) { return {(k * 3 + 1) & 255, 200, k}; }

inline Rgb WorkingAt(int k) { return {WorkingPalette[k].Red, WorkingPalette[k].Green, WorkingPalette[k].Blue}; }
inline Rgb DisplayAt(int k) { return {Graphics.Palette[k][0], Graphics.Palette[k][1], Graphics.Palette[k][2]}; }

constexpr int BeepHertz = 550;

inline int Beeps() { return int(std::count(Headless.Tones.begin(), Headless.Tones.end(), BeepHertz)); }

// Both palettes at one moment.
struct Snapshot {
  Rgb Working[256];
  Rgb Display[256];
};
inline Snapshot Take() {
  Snapshot s;
  for (int k = 0; k < 256; ++k) s.Working[k] = WorkingAt(k), s.Display[k] = DisplayAt(k);
  return s;
}

inline void FillMarkers() {
  for (int k = 0; k < 256; ++k) {
    Rgb w = WorkingMarker(k), d = DisplayMarker(k);
    WorkingPalette[k] = RgbEntry{uint8_t(w[0]), uint8_t(w[1]), uint8_t(w[2]), 0};
    for (int c = 0; c < 3; ++c) Graphics.Palette[k][c] = uint8_t(d[c]);
  }
}

// Entry k holds rgb in the display and in WorkingPalette, with a zero fourth byte.
inline void ExpectEntry(int k, Rgb rgb) {
  EXPECT_EQ(WorkingAt(k), rgb) << "WorkingPalette entry " << k;
  EXPECT_EQ(DisplayAt(k), rgb) << "display register " << k;
  EXPECT_EQ(WorkingPalette[k].Zero, 0) << "entry " << k;
}

inline void ExpectMarkersFrom(int first) {
  for (int k = first; k < 256; ++k) {
    EXPECT_EQ(WorkingAt(k), WorkingMarker(k)) << "WorkingPalette entry " << k;
    EXPECT_EQ(DisplayAt(k), DisplayMarker(k)) << "display register " << k;
  }
}

// A fresh machine (shared records reset, keys from the script) with marked palettes.
class PaletteTest : public WorkFolderTest {
 protected:
  void Start(const std::string& script = "") {
    HeadlessStart(script);
    FillMarkers();
  }
  void SetUp() override {
    WorkFolderTest::SetUp();
    Start();
  }
};
