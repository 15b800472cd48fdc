// The screens as pixels and their place in an output, with no device at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontends/screen/Screen.h"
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
