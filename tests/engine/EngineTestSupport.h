// Helpers for the engine's tests: pictures written in stored row order, an
// in-process run of HideImage with chosen settings, and readers of the output.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontends/headless/Headless.h"
#include "support/TestSupport.h"

using Row = std::vector<uint8_t>;

constexpr const char* DepthName = "DEPTH.BMP";
constexpr const char* PatternName = "PAT.BMP";
constexpr const char* OutputName = "OUT.BMP";

// An uncompressed 8-bit picture; storedRows[0] is the first stored (bottom) row.
// Rows are padded here; 'offBits' -1 puts the pixels right after the palette.
std::vector<uint8_t> StoredBmp8(const std::vector<Row>& storedRows, int paletteEntries = 256,
                                int32_t offBits = -1);

struct HideSettings {
  const char* Symmetry = "LTR";
  const char* HideType = "NORMAL";
  double ZScale = 1.0;
  int Repeat = 4;
};

// Fresh shared state and keys (the video-mode answer, then the palette keys),
// the settings and file names set as the menu would leave them.
// The observer runs at every wait for a key (see HeadlessStart).
void PrepareHide(const HideSettings& settings, const std::string& keys = "2\rx",
                 std::function<void()> observer = nullptr);
// HideImage on DEPTH.BMP and PAT.BMP into OUT.BMP.
void Hide();
// Both of the above.
void RunHide(const HideSettings& settings, const std::string& keys = "2\rx");

int32_t Get32(const std::vector<uint8_t>& bytes, size_t at);
// Stored row k of an uncompressed 8-bit file, 'width' pixels, pad bytes left out.
Row StoredRow(const std::vector<uint8_t>& file, int width, int k);
// The pad bytes behind stored row k.
Row PadBytes(const std::vector<uint8_t>& file, int width, int k);
// Screen row y of the graphics screen, columns 0..width-1.
Row ScreenPixels(int y, int width);
