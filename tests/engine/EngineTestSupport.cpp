/*
 * Builds input pictures for the engine's tests, runs HideImage inside the test process and cuts
 * rows out of what it produced. A test writes its pictures to the work folder, then calls
 * PrepareHide and Hide, or RunHide for both. The choices travel through the global Settings, which
 * Hide reads back for the file names. The row readers work on the output's bytes and find the
 * pixels through the offset stored in its header, while ScreenPixels asks the graphics screen
 * instead.
 */
#include "EngineTestSupport.h"

#include <cstdio>

#include "shared/Globals.h"
#include "engine/HideImage.h"
#include "pc/GraphicsKernel.h"

// The first row sets the width for the whole picture, so all rows should have its length. No rows
// at all gives a 0 x 0 picture.
std::vector<uint8_t> StoredBmp8(const std::vector<Row>& storedRows, int paletteEntries, int32_t offBits) {
  BmpFixture f;
  f.Height = static_cast<int32_t>(storedRows.size());
  f.Width = storedRows.empty() ? 0 : static_cast<int32_t>(storedRows[0].size());
  f.PaletteEntries = paletteEntries;
  f.OffBits = offBits;
  // Rounds up to a multiple of four: a width of 6 gives 8, so two zero bytes follow the pixels.
  const size_t padded = (static_cast<size_t>(f.Width) + 3) / 4 * 4;
  for (const Row& row : storedRows) {
    Row stored = row;
    stored.resize(padded, 0);
    f.Pixels.insert(f.Pixels.end(), stored.begin(), stored.end());
  }
  return MakeBmp(f);
}

// HeadlessStart comes first because it renews the shared state; the settings are laid over it. A
// test that wants its own WorkingPalette fills it between this call and Hide.
void PrepareHide(const HideSettings& settings, const std::string& keys, std::function<void()> observer) {
  HeadlessStart(keys, std::move(observer));
  SetText(Settings.InputName, DepthName);
  SetText(Settings.PatternName, PatternName);
  SetText(Settings.OutputName, OutputName);
  SetText(Settings.Symmetry, settings.Symmetry);
  SetText(Settings.HideType, settings.HideType);
  Settings.ZScale = settings.ZScale;
  Settings.RepeatScale = static_cast<int16_t>(settings.Repeat);
}

void Hide() { HideImage(Settings.InputName, Settings.PatternName, Settings.OutputName); }

void RunHide(const HideSettings& settings, const std::string& keys) {
  PrepareHide(settings, keys);
  Hide();
}

// Reads little-endian: 36 04 00 00 gives 0x436 = 1078. The top byte is shifted as unsigned so that
// values from 0x80 don't overflow int, and at() throws if the field runs past the end.
int32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 |
                              static_cast<uint32_t>(b.at(at + 3)) << 24);
}

// With pixels from 1078 and width 101, row 2 starts at 1078 + 2 * 104 = 1286.
static size_t RowStart(const std::vector<uint8_t>& file, int width, int k) {
  const size_t padded = (static_cast<size_t>(width) + 3) / 4 * 4;
  return static_cast<size_t>(Get32(file, 10)) + padded * static_cast<size_t>(k);
}

Row StoredRow(const std::vector<uint8_t>& file, int width, int k) {
  const size_t start = RowStart(file, width, k);
  // A row that runs past the file comes back empty, so a comparison fails instead of reading out
  // of bounds. The pad isn't needed for this check.
  if (start + static_cast<size_t>(width) > file.size()) return {};
  return Row(file.begin() + static_cast<long>(start), file.begin() + static_cast<long>(start) + width);
}

// Width 101 gives three bytes. An empty result means either that the width is a multiple of four
// or that the file ends before the pad does.
Row PadBytes(const std::vector<uint8_t>& file, int width, int k) {
  const size_t start = RowStart(file, width, k) + static_cast<size_t>(width);
  const size_t padded = (static_cast<size_t>(width) + 3) / 4 * 4;
  const size_t end = start + padded - static_cast<size_t>(width);
  if (end > file.size()) return {};
  return Row(file.begin() + static_cast<long>(start), file.begin() + static_cast<long>(end));
}

Row ScreenPixels(int y, int width) {
  Row row;
  for (int x = 0; x < width; ++x) row.push_back(GkGetPixel(x, y));
  return row;
}

