// The screens as pixels and their place in an output, with no device at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "frontends/screen/Screen.h"
#include "pc/GraphicsKernel.h"
#include "pc/TextScreen.h"

TEST(Screen, TheScreenTakesTheLargestWholeFactorCentredOrAWholeDivisor) {
  struct Case {
    int OutputWidth, OutputHeight, ScreenWidth, ScreenHeight;
    ScreenPlace Expected;
  } cases[] = {
      {1280, 800, 640, 400, {0, 0, 1280, 800}},      // the text screen at twice its size
      {1280, 800, 640, 480, {320, 160, 640, 480}},   // no room for twice: 1:1, black around
      {1600, 1200, 320, 200, {0, 100, 1600, 1000}},  // five times, the width decides
      {1279, 1023, 1280, 1024, {319, 255, 640, 512}},  // one pixel short: half size
      {300, 200, 1280, 1024, {43, 15, 213, 170}},      // a sixth
      {0, 0, 640, 400, {0, 0, 0, 0}},                  // minimised
  };
  for (const Case& c : cases) {
    ScreenPlace got = FitScreen(c.OutputWidth, c.OutputHeight, c.ScreenWidth, c.ScreenHeight);
    EXPECT_EQ(got, c.Expected) << c.OutputWidth << "x" << c.OutputHeight << " for " << c.ScreenWidth << "x"
                               << c.ScreenHeight << ": " << got.X << "," << got.Y << " " << got.Width << "x"
                               << got.Height;
  }
}

TEST(Screen, EachCellIsTheGlyphWithItsDotRowsDoubledInItsColour) {
  TsReset();
  TsGotoXY(3, 2), TsSetColor(14), TsWrite("F");
  TsSetColor(9), TsGotoXY(79, 25), TsWrite("j");  // the cursor moves on to the last cell
  std::vector<uint32_t> pixels(TextPixelWidth * TextPixelHeight);
  for (bool cursor : {false, true}) {
    DrawTextScreen(TextScreen, cursor, pixels.data(), TextPixelWidth);
    auto expectCell = [&](int column, int row, uint8_t glyph, int color, bool underline) {
      for (int y = 0; y < CellHeight; ++y)
        for (int x = 0; x < CellWidth; ++x) {
          bool dot = FontRow(glyph, y / 2) & (0x80 >> x) || (underline && y >= CursorTopLine);
          uint32_t seen = pixels[((row - 1) * CellHeight + y) * TextPixelWidth + (column - 1) * CellWidth + x];
          ASSERT_EQ(seen, dot ? TextColorArgb(color) : TextColorArgb(0))
              << "cell " << column << "," << row << " dot " << x << "," << y << " cursor " << cursor;
        }
    };
    expectCell(3, 2, 'F', 14, false);
    expectCell(4, 2, ' ', 7, false);
    expectCell(79, 25, 'j', 9, false);
    expectCell(80, 25, ' ', 7, cursor);  // the cursor takes its cell's colour
  }
  EXPECT_EQ(TextColorArgb(14), 0xffffff55u);  // yellow, light blue and white as the PC had them
  EXPECT_EQ(TextColorArgb(9), 0xff5555ffu);
  EXPECT_EQ(TextColorArgb(15), 0xffffffffu);
}

// A canvas takes the bytes red, green, blue, alpha: the same pixels with red and
// blue trading places in each word, for both screens.
TEST(Screen, TheCanvasOrderIsTheSamePixelsWithRedAndBlueSwapped) {
  auto graphics = std::make_unique<GraphicsKernelState>();
  graphics->Width = 3, graphics->Height = 2;
  const uint8_t indexes[6] = {0, 1, 2, 2, 1, 255};
  std::copy(indexes, indexes + 6, graphics->Pixels);
  const uint8_t colors[][3] = {{0x01, 0x02, 0x03}, {0xff, 0x00, 0x80}, {0x10, 0x20, 0x30}};
  for (int i = 0; i < 3; ++i) std::copy(colors[i], colors[i] + 3, graphics->Palette[i]);
  graphics->Palette[255][0] = 0xaa, graphics->Palette[255][1] = 0xbb, graphics->Palette[255][2] = 0xcc;
  struct Case {
    PixelOrder Order;
    uint32_t Expected[6];
  } cases[] = {
      {PixelOrder::Argb, {0xff010203u, 0xffff0080u, 0xff102030u, 0xff102030u, 0xffff0080u, 0xffaabbccu}},
      {PixelOrder::Abgr, {0xff030201u, 0xff8000ffu, 0xff302010u, 0xff302010u, 0xff8000ffu, 0xffccbbaau}},
  };
  for (const Case& c : cases) {
    uint32_t pixels[2][4] = {};  // a pitch wider than the screen: the fourth column stays
    DrawGraphicsScreen(*graphics, pixels[0], 4, c.Order);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pixels[i / 3][i % 3], c.Expected[i]) << "pixel " << i;
    EXPECT_EQ(pixels[0][3], 0u);
    EXPECT_EQ(pixels[1][3], 0u);
  }

  // In bands of rows, as the page hands the screen over: the same pixels, band by band.
  for (int first = 0; first < 2; ++first) {
    uint32_t band[4] = {};
    DrawGraphicsRows(*graphics, first, 1, band, 4, PixelOrder::Abgr);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(band[x], cases[1].Expected[first * 3 + x]) << "row " << first << ", pixel " << x;
    EXPECT_EQ(band[3], 0u);
  }

  TsReset();
  TsSetColor(14), TsWrite("Fj"), TsSetColor(9), TsWrite("@");
  std::vector<uint32_t> argb(TextPixelWidth * TextPixelHeight), abgr(argb.size());
  DrawTextScreen(TextScreen, true, argb.data(), TextPixelWidth, PixelOrder::Argb);
  DrawTextScreen(TextScreen, true, abgr.data(), TextPixelWidth, PixelOrder::Abgr);
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint32_t p = argb[i];
    ASSERT_EQ(abgr[i], (p & 0xff00ff00u) | (p & 0xffu) << 16 | (p >> 16 & 0xffu)) << "pixel " << i;
  }
}

// Enlarged where it stands: a small asymmetric block, every pixel a square of
// the factor, beside and below it whatever was there before the block grew.
TEST(Screen, ABlockEnlargedInPlaceIsEachPixelAsASquare) {
  constexpr int Width = 3, Rows = 2, Pitch = 13;
  for (int factor : {1, 2, 4}) {
    std::vector<uint32_t> pixels(Pitch * (Rows * 4 + 1), 0xdeadu);
    for (int y = 0; y < Rows; ++y)
      for (int x = 0; x < Width; ++x) pixels[y * Pitch + x] = static_cast<uint32_t>(10 * y + x + 1);
    const std::vector<uint32_t> before = pixels;
    EnlargeInPlace(pixels.data(), Pitch, Width, Rows, factor);
    for (int y = 0; y < static_cast<int>(pixels.size()) / Pitch; ++y)
      for (int x = 0; x < Pitch; ++x) {
        const bool inside = x < Width * factor && y < Rows * factor;
        const uint32_t expected = inside ? static_cast<uint32_t>(10 * (y / factor) + x / factor + 1) : before[y * Pitch + x];
        ASSERT_EQ(pixels[y * Pitch + x], expected) << "factor " << factor << " at " << x << ", " << y;
      }
  }
}

// A block of cells drawn alone is that block of the whole screen's pixels, the
// cursor with it only when it stands inside, each pixel a square of the factor,
// and nothing around it is touched: the block is drawn where it stands on a
// canvas of the whole screen at that factor, so a stray pixel shows wherever it lands.
TEST(Screen, ABlockOfCellsIsThatPartOfTheWholeScreen) {
  TsReset();
  TsGotoXY(10, 3), TsSetColor(12), TsWrite("Fj@"), TsGotoXY(11, 4);
  std::vector<uint32_t> whole(TextPixelWidth * TextPixelHeight);
  DrawTextScreen(TextScreen, true, whole.data(), TextPixelWidth);
  const struct {
    int FirstRow, Rows, FirstColumn, Columns, Factor;
  } blocks[] = {{2, 2, 9, 3, 1}, {3, 1, 10, 1, 1}, {0, 25, 79, 1, 1}, {2, 1, 8, 5, 1},
                {4, 1, 8, 5, 1}, {3, 1, 11, 2, 1}, {3, 1, 8, 2, 1}, {2, 2, 9, 3, 2}, {3, 1, 10, 1, 3}};
  constexpr uint32_t Untouched = 0x12345678u;
  for (const auto& b : blocks) {
    const int width = TextPixelWidth * b.Factor, height = TextPixelHeight * b.Factor;
    std::vector<uint32_t> canvas(static_cast<size_t>(width) * height, Untouched);
    const int left = b.FirstColumn * CellWidth * b.Factor, top = b.FirstRow * CellHeight * b.Factor;
    DrawTextCells(TextScreen, true, b.FirstRow, b.Rows, b.FirstColumn, b.Columns, canvas.data() + top * width + left, width,
                  b.Factor);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool inside = x >= left && x < left + b.Columns * CellWidth * b.Factor && y >= top &&
                            y < top + b.Rows * CellHeight * b.Factor;
        const uint32_t expected = inside ? whole[(y / b.Factor) * TextPixelWidth + x / b.Factor] : Untouched;
        ASSERT_EQ(canvas[static_cast<size_t>(y) * width + x], expected)
            << "block at row " << b.FirstRow << ", column " << b.FirstColumn << ", factor " << b.Factor << ": " << x
            << ", " << y;
      }
  }
}
