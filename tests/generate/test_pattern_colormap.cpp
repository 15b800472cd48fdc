// G then P and G then C: the 100 x 100 ramp tile PTVELTOR.BMP and the colour map
// VELTOR.MAP, each made without a beep or a key wait, in any video mode.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "GenerateFixture.h"
#include "views/FileInfoRun.h"
#include "generate/Generate.h"
#include "graphics/Graphics.h"
#include "palette/Palette.h"
#include "pc/Random.h"

namespace {

using GenerateTest = WorkFolderTest;

int Ramp(int x) { return (50 - x + 256) % 256; }

// The tile's pixel (x, y), y = 0 the top row.
int TilePixel(const std::vector<uint8_t>& file, int x, int y) { return FilePixel(file, 100, 100, x, y); }

// Only the mode's answer is typed: one more key wait would end the scripted input.
void Generate(void (*generator)(), int mode) {
  HeadlessStart(std::to_string(mode) + "\r");
  generator();
  EXPECT_FALSE(Graphics.Open);
  EXPECT_TRUE(Headless.Tones.empty()) << "no beep";
}

TEST_F(GenerateTest, PatternTileIsTheSameRampInEveryMode) {
  for (int mode = 0; mode < GraphicsModeCount; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Generate(GeneratePattern, mode);
    const std::vector<uint8_t> file = ReadFileBytes("PTVELTOR.BMP");
    ASSERT_EQ(file.size(), 11078u);
    const BitmapHeader h = FileHeader(file);
    EXPECT_EQ(h.File.bfType, BitmapSignature);
    EXPECT_EQ(h.File.bfSize, 11078);
    EXPECT_EQ(h.File.bfOffBits, 1078);
    EXPECT_EQ(h.Info.biSize, 40);
    EXPECT_EQ(h.Info.biWidth, 100);
    EXPECT_EQ(h.Info.biHeight, 100);
    EXPECT_EQ(h.Info.biBitCount, 8);
    EXPECT_EQ(h.Info.biCompression, 0);
    EXPECT_EQ(h.Info.biSizeImage, 10000);
    EXPECT_EQ(h.Info.biClrUsed, 256);
    EXPECT_EQ(std::memcmp(&ImageHeader.Info, &h.Info, sizeof h.Info), 0) << "ImageHeader holds the written header";
    // Row 50 is the pure ramp; the other rows are pushed by -2d .. 2d, d = 50 - y.
    for (int x = 0; x < 100; ++x) EXPECT_EQ(TilePixel(file, x, 50), Ramp(x)) << x;
    EXPECT_EQ(TilePixel(file, 51, 50), 255);
    EXPECT_EQ(TilePixel(file, 99, 50), 207);
    for (int y : {0, 99}) {
      const int d = 50 - y;
      for (int x = 0; x < 100; ++x) {
        const int push = (TilePixel(file, x, y) - Ramp(x) + 256) % 256;
        bool allowed = false;
        for (int k = -2; k <= 2; ++k) allowed |= push == (k * d + 512) % 256;
        EXPECT_TRUE(allowed) << "(" << x << ", " << y << ") pushed by " << push;
      }
    }
    ExpectPaletteBlockIsWorkingPalette(file);
    // Shown upright from the middle row of the screen down.
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) ASSERT_EQ(GkGetPixel(x, GkMaxY() / 2 + y), TilePixel(file, x, y));
  }
}

TEST_F(GenerateTest, PatternDrawsOneRandomNumberPerPixelInLoopOrder) {
  constexpr uint32_t Seed = 31;
  HeadlessStart("2\r");
  SetRandomSeed(Seed);
  GeneratePattern();
  const std::vector<uint8_t> file = ReadFileBytes("PTVELTOR.BMP");
  const Screen shown = ScreenCopy();

  SetRandomSeed(Seed);
  for (int y = 99; y >= 0; --y)
    for (int x = 0; x < 100; ++x) {
      const int r = Random(5);
      ASSERT_EQ(TilePixel(file, x, y), ((50 - x) + 1024 + (r - 2) * (50 - y)) % 256) << "(" << x << ", " << y << ")";
    }
  // The palette is drawn next, from the same numbers.
  RandomizePalette(256);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(FileColor(file, k), WorkingColor(k)) << k;

  // The screen: the title at the top left in the default colour, the tile below the middle.
  HeadlessStart("2\r");
  OpenGraphics();
  GkOutTextXY(0, 0, "Generating Pattern File PTVELTOR.BMP");
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) GkPutPixel(x, 239 + y, static_cast<uint8_t>(TilePixel(file, x, y)));
  EXPECT_TRUE(shown == ScreenCopy());
  EXPECT_GT(std::count(shown.begin(), shown.begin() + 8 * 640, 255), 100) << "the title";
}

// Every line "R G B" of plain decimals, single spaces, CR LF.
std::vector<std::array<int, 3>> ColorMapLines(const std::string& text) {
  static const std::regex Line("(0|[1-9][0-9]{0,2}) (0|[1-9][0-9]{0,2}) (0|[1-9][0-9]{0,2})\r\n");
  std::vector<std::array<int, 3>> colors;
  auto at = text.cbegin();
  std::smatch match;
  while (at != text.cend() && std::regex_search(at, text.cend(), match, Line, std::regex_constants::match_continuous)) {
    colors.push_back({std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3])});
    at = match[0].second;
  }
  EXPECT_TRUE(at == text.cend()) << "not a colour-map line at byte " << (at - text.cbegin());
  return colors;
}

TEST_F(GenerateTest, ColorMapHoldsTheDisplaysSmoothPaletteAndReadsBack) {
  Generate(GenerateColorMap, 4);
  const std::vector<uint8_t> bytes = ReadFileBytes("VELTOR.MAP");
  const std::vector<std::array<int, 3>> colors = ColorMapLines(std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(colors.size(), 256u);
  std::array<int, 3> display[256];
  for (int k = 0; k < 256; ++k) {
    display[k] = DisplayColor(k);
    EXPECT_EQ(colors[static_cast<size_t>(k)], display[k]) << k;
    EXPECT_EQ(WorkingColor(k), display[k]) << k;
  }
  // Degree 1: each entry is one step of 0 or +1 in one channel from the one before.
  for (int k = 1; k < 256; ++k) {
    int changed = 0;
    for (int c = 0; c < 3; ++c) {
      const int step = (display[k][c] - display[k - 1][c] + 256) % 256;
      EXPECT_LE(step, 1) << k;
      changed += step;
    }
    EXPECT_LE(changed, 1) << k;
  }
  const Screen blank = ScreenCopy();
  EXPECT_EQ(std::count(blank.begin(), blank.end(), 0), static_cast<long>(blank.size()));

  // The colour-map reader gives the same 256 colours on a fresh screen.
  HeadlessStart("2\r");
  SetText(Settings.ColorMapName, "VELTOR.MAP");
  OpenGraphics();
  ApplyColorMap();
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(DisplayColor(k), display[k]) << k;
    EXPECT_EQ(WorkingColor(k), display[k]) << k;
  }
}

TEST_F(GenerateTest, ImageMagickReadsTheGeneratedPatternAsWeDo) {
  Generate(GeneratePattern, 0);
  ExpectImageMagickReads("PTVELTOR.BMP", ReadFileBytes("PTVELTOR.BMP"));
}

TEST_F(GenerateTest, TheReportOnTheGeneratedPatternListsItsHeaderAndPalette) {
  Generate(GeneratePattern, 0);
  const std::vector<uint8_t> file = ReadFileBytes("PTVELTOR.BMP");
  ReportRun run = RunFileInfo("PTVELTOR.BMP");
  EXPECT_EQ(run.Header, PatternTileReport("PTVELTOR.BMP"));
  ASSERT_EQ(run.Palette.size(), 256u);
  for (int k = 0; k < 256; ++k) {
    std::array<int, 3> c = FileColor(file, k);
    char line[40];
    std::snprintf(line, sizeof line, "Col:%3d R:%3d G:%3d B:%3d", k, c[0], c[1], c[2]);
    EXPECT_EQ(run.Palette[size_t(k)], line);
  }
}

}  // namespace
