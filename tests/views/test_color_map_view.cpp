// The colour map as a grid of swatches on the graphics screen and as a listing
// on the text screen; both leave what they read in WorkingPalette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "palette/PaletteFixture.h"
#include "palette/Palette.h"
#include "pc/RunError.h"
#include "views/Views.h"
#include "pc/TextScreen.h"

namespace {

// Entry k of the test maps: every channel different from entry to entry.
Rgb MapEntry(int k) { return {k, 255 - k, (k * 7) & 255}; }

void WriteMap(const char* name, int lines) {
  std::string text;
  for (int k = 0; k < lines; ++k) {
    Rgb c = MapEntry(k);
    text += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\r\n";
  }
  WriteFileBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
}

struct GridCase {
  char Mode;
  int Width, Height, CellWidth, CellHeight;
  int MapLines;
};

// The screen as it stood while ShowColorMap waited for its key.
struct Grid {
  std::vector<uint8_t> Pixels;
  int Width = 0, Height = 0;
  uint8_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

Grid RunShowColorMap(const GridCase& c) {
  Grid grid;
  HeadlessStart(std::string(1, c.Mode) + "\rx", [&] {
    if (!Graphics.Open) return;  // the video-mode question
    grid.Width = Graphics.Width, grid.Height = Graphics.Height;
    grid.Pixels.assign(Graphics.Pixels, Graphics.Pixels + Graphics.Width * Graphics.Height);
  });
  FillMarkers();
  WriteMap("KOR1.MAP", c.MapLines);
  SetText(Settings.ColorMapName, "KOR1.MAP");
  ShowColorMap();
  return grid;
}

Rgb Expected(int k, const GridCase& c) { return k < c.MapLines ? MapEntry(k) : WorkingMarker(k); }

// Label line 'line' of cell k: its text, drawn from the font's own dots, must show
// in the label colour exactly where the font has a dot, in the pixel rows that
// the bar of the cell below has not covered; the rows it covered show no label.
void ExpectLabelLine(const Grid& g, const GridCase& c, int k, int line, const std::string& text) {
  int i = k % 16, j = k / 16;
  int x0 = i * c.CellWidth, y0 = j * c.CellHeight + 8 * line;
  int visible = j < 15 ? std::clamp(c.CellHeight - 8 * line, 0, 8) : 8;
  auto label = static_cast<uint8_t>((k + 127) % 256);
  int gridBottom = 16 * c.CellHeight;  // labels of the last row may reach below it, onto the background
  for (int row = 0; row < 8 && y0 + row < g.Height; ++row) {
    for (size_t n = 0; n < text.size(); ++n) {
      for (int dot = 0; dot < 8; ++dot) {
        int x = x0 + static_cast<int>(n) * 8 + dot, y = y0 + row;
        bool inked = FontRow(static_cast<uint8_t>(text[n]), row) & (0x80 >> dot);
        if (row >= visible)
          ASSERT_NE(g.At(x, y), label) << "cell " << k << " line " << line << " row " << row << " not covered";
        else
          ASSERT_EQ(g.At(x, y), inked ? label : y <= gridBottom ? k : 0) << "cell " << k << " line " << line << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(PaletteTest, ShowColorMapDrawsTheGridColumnByColumnInEveryModeSize) {
  const GridCase cases[] = {
      {'0', 320, 200, 20, 12, 256},  // no labels
      {'2', 640, 480, 40, 30, 10},   // the blue line loses its last two rows
      {'5', 640, 350, 40, 21, 256},  // the blue line covered whole, the green one from its sixth row
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.Mode);
    Grid g = RunShowColorMap(c);
    ASSERT_EQ(g.Width, c.Width);
    ASSERT_EQ(g.Height, c.Height);
    EXPECT_FALSE(Graphics.Open);
    for (int k = 0; k < 256; ++k) {
      EXPECT_EQ(WorkingAt(k), Expected(k, c)) << "WorkingPalette entry " << k;
      // The last pixel of each cell is its swatch, never a label.
      int i = k % 16, j = k / 16;
      ASSERT_EQ(g.At(i * c.CellWidth + c.CellWidth - 1, j * c.CellHeight + c.CellHeight - 1), k) << "cell " << k;
    }
    int gridBottom = 16 * c.CellHeight;  // the last row of bars includes this pixel row
    for (int y = gridBottom + 1; y < c.Height; ++y) {
      for (int x = 0; x < c.Width; ++x) {
        int lastRowLabel = (240 + x / c.CellWidth + 127) % 256;  // checked dot by dot below
        ASSERT_TRUE(g.At(x, y) == 0 || g.At(x, y) == lastRowLabel) << "below the grid at " << x << "," << y;
      }
    }
    if (c.Mode == '0') {
      // Every pixel is its cell's swatch; an edge belongs to the bar drawn later.
      for (int y = 0; y <= gridBottom; ++y)
        for (int x = 0; x < c.Width; ++x)
          ASSERT_EQ(g.At(x, y), 16 * std::min(y / c.CellHeight, 15) + std::min(x / c.CellWidth, 15)) << x << "," << y;
      continue;
    }
    for (int k = 0; k < 256; ++k) {
      Rgb v = Expected(k, c);  // labels show WorkingPalette, also beyond the map's end
      const std::string lines[4] = {std::to_string(k), "R" + std::to_string(v[0]), "G" + std::to_string(v[1]),
                                    "B" + std::to_string(v[2])};
      for (int line = 0; line < 4; ++line) ExpectLabelLine(g, c, k, line, lines[line]);
    }
  }
}

TEST_F(PaletteTest, ShowColorMapLoadsTheMapIntoTheDisplayRegisters) {
  // A map of 10 lines: the other swatches keep the registers the opening gave.
  uint8_t display[256][3];
  HeadlessStart("2\rx", [&] {
    if (Graphics.Open) std::copy(&Graphics.Palette[0][0], &Graphics.Palette[0][0] + 768, &display[0][0]);
  });
  WriteMap("KOR1.MAP", 10);
  SetText(Settings.ColorMapName, "KOR1.MAP");
  ShowColorMap();
  uint8_t defaults[256][3];
  GkDefaultPalette(defaults);
  for (int k = 0; k < 256; ++k) {
    Rgb want = k < 10 ? MapEntry(k) : Rgb{defaults[k][0], defaults[k][1], defaults[k][2]};
    EXPECT_EQ((Rgb{display[k][0], display[k][1], display[k][2]}), want) << "register " << k;
  }
}

TEST_F(PaletteTest, ListColorMapWritesOneLinePerEntryReadIntoWorkingPaletteAlone) {
  for (int lines : {256, 10}) {
    SCOPED_TRACE(lines);
    Start("x");
    WriteMap("LIST.MAP", lines);
    SetText(Settings.ColorMapName, "LIST.MAP");
    ListColorMap();
    std::vector<std::string> rows = Transcript();  // also the rows scrolled off the top
    ASSERT_EQ(rows.size(), size_t(lines));
    for (int k = 0; k < lines; ++k) {
      Rgb c = MapEntry(k);
      EXPECT_EQ(rows[size_t(k)], "Col:" + std::to_string(k) + " R:" + std::to_string(c[0]) +
                                     " G:" + std::to_string(c[1]) + " B:" + std::to_string(c[2]));
    }
    for (int k = 0; k < 256; ++k) {
      EXPECT_EQ(WorkingAt(k), k < lines ? MapEntry(k) : WorkingMarker(k)) << "entry " << k;
      EXPECT_EQ(DisplayAt(k), DisplayMarker(k)) << "display register " << k;
    }
    EXPECT_EQ(Headless.KeysHandedOut, 1);
  }
}

TEST_F(PaletteTest, AColourMapThatCannotBeReadEndsBothViews) {
  for (void (*view)() : {ShowColorMap, ListColorMap}) {
    Start("2\rx");
    SetText(Settings.ColorMapName, "NONE.MAP");
    EXPECT_EQ(StopOf(view).Code, ErrorFileNotFound);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(WorkingAt(k), WorkingMarker(k)) << "entry " << k;
    if (view == ShowColorMap) {
      // It stops on the graphics screen, "Getting the Palette" in its middle and no swatch yet.
      ASSERT_TRUE(Graphics.Open);
      int inked = 0;
      for (int y = 0; y < Graphics.Height; ++y)
        for (int x = 0; x < Graphics.Width; ++x)
          if (GkGetPixel(x, y) != 0) {
            ++inked;
            EXPECT_LT(std::abs(y - 239), 5) << x << "," << y;
          }
      EXPECT_GT(inked, 50);
    }
  }
}

}  // namespace
