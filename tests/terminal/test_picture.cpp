// The graphics screen in the terminal: which kind of picture, how large, and that
// the frame shows the framebuffer through the palette registers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "frontends/terminal/TerminalBuilders.h"
#include "pc/Device.h"
#include "pc/GraphicsKernel.h"

// Size holds columns, rows, and then the width and height in pixels, where zeros mean that the
// terminal told none. Width and Height are the picture's, in pixels.
struct ChoiceCase {
  const char* Name;
  PictureMode Offered;
  TerminalSize Size;
  int Width, Height;
  PictureMode Expected;
};

TEST(PictureChoice, PixelsOnlyWhereTheTerminalHasThemAndThePictureFits) {
  const ChoiceCase cases[] = {
      {"symbols offered", PictureSymbols, {200, 60, 2000, 1200}, 320, 200, PictureSymbols},
      {"kitty, fits", PictureKitty, {100, 30, 1000, 600}, 640, 480, PictureKitty},
      {"sixels, fits", PictureSixels, {100, 30, 1000, 600}, 640, 480, PictureSixels},
      {"no pixel size told", PictureKitty, {100, 30, 0, 0}, 320, 200, PictureSymbols},
      {"too wide", PictureSixels, {100, 30, 1000, 600}, 1024, 480, PictureSymbols},
      {"exactly as wide", PictureSixels, {100, 30, 1000, 600}, 1000, 200, PictureSixels},
      // 20-pixel rows, three kept under the picture (two for the keys, one for a notice).
      {"reaches into the kept rows", PictureKitty, {100, 30, 1000, 600}, 640, 541, PictureSymbols},
      {"fits above the kept rows", PictureKitty, {100, 30, 1000, 600}, 640, 540, PictureKitty},
      {"a wide terminal keeps one row for the keys", PictureKitty, {160, 30, 1600, 600}, 640, 560, PictureKitty},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChoosePictureMode(c.Offered, c.Size, c.Width, c.Height), c.Expected) << c.Name;
}

// A picture leaves two rows under it for the keys (one where the longest hint fits
// in a row) and the last for a notice, however small the terminal.
TEST(PictureChoice, ThePictureLeavesItsRowsForTheKeysAndANotice) {
  const struct {
    TerminalSize Size;
    int Rows, PixelHeight;
  } cases[] = {{{80, 24, 0, 0}, 21, 0},      {{80, 25, 800, 500}, 22, 440}, {{159, 30, 0, 0}, 27, 0},
               {{160, 30, 1600, 600}, 28, 560}, {{80, 3, 0, 0}, 1, 0},       {{80, 1, 0, 0}, 1, 0}};
  for (const auto& c : cases) {
    const TerminalSize area = PictureArea(c.Size);
    EXPECT_EQ(area.Rows, c.Rows) << c.Size.Columns << " x " << c.Size.Rows;
    EXPECT_EQ(area.PixelHeight, c.PixelHeight) << c.Size.Columns << " x " << c.Size.Rows;
    EXPECT_EQ(area.Columns, c.Size.Columns);
  }
}

// A picture in symbols says why, and names what shows it pixel for pixel; each
// notice fits the 79 columns a notice has in an 80-column terminal.
TEST(PictureChoice, SymbolsSayWhyAndWhatShowsPixels) {
  struct NoticeCase {
    const char* Name;
    PictureMode Offered;
    TerminalSize Size;
    int Width, Height;
    std::vector<const char*> Words;  // none: no notice, the picture is in pixels
  } cases[] = {
      {"no pixel graphics", PictureSymbols, {200, 60, 2000, 1200}, 320, 200,
       {"no pixel graphics", "veltor-window", "kitty", "xterm -ti vt340"}},
      {"mode wider than the terminal", PictureSixels, {100, 30, 1000, 600}, 1024, 480,
       {"too large", "larger terminal", "smaller mode", "veltor-window"}},
      {"mode taller than the terminal", PictureKitty, {100, 30, 1000, 600}, 640, 590,
       {"too large", "larger terminal", "smaller mode", "veltor-window"}},
      {"no size in pixels told", PictureKitty, {100, 30, 0, 0}, 320, 200, {"no size in pixels", "veltor-window"}},
      {"pixels", PictureKitty, {100, 30, 1000, 600}, 640, 480, {}},
  };
  // The cases cover each reason for symbols, plus one picture in pixels, for which an empty word
  // list demands an empty notice. The words may stand in any order.
  for (const NoticeCase& c : cases) {
    std::string notice = SymbolsNotice(c.Offered, c.Size, c.Width, c.Height);
    EXPECT_EQ(notice.empty(), c.Words.empty()) << c.Name << ": " << notice;
    // This counts bytes, which equals columns only as long as the notice is plain ASCII.
    EXPECT_LE(notice.size(), 79u) << c.Name;
    for (const char* word : c.Words) EXPECT_NE(notice.find(word), std::string::npos) << c.Name << ": " << word;
  }
}

TEST(PictureChoice, TheTerminalsOwnNameTellsWhatItOffers) {
  const std::pair<const char*, PictureMode> cases[] = {
      {"TERM=xterm-kitty", PictureKitty}, {"TERM=foot", PictureSixels}, {"TERM=dumb", PictureSymbols}};
  for (const auto& [term, expected] : cases) {
    char variable[32];
    // The environment is an array of pointers to writable characters, so the constant text is
    // copied into a buffer first. A new case must fit in 31 characters, or it is cut.
    std::snprintf(variable, sizeof variable, "%s", term);
    // The null pointer ends the list, as in the environment a process gets.
    char* environment[] = {variable, nullptr};
    EXPECT_EQ(OfferedPictureMode(environment), expected) << term;
  }
}

TEST(SymbolGrid, ThePictureFillsOneSideOfTheGridAndKeepsItsShape) {
  const TerminalSize sizes[] = {{80, 25, 0, 0}, {100, 30, 0, 0}, {200, 40, 1600, 800}, {40, 60, 0, 0}, {81, 25, 891, 500}};
  for (const TerminalSize& size : sizes)
    for (const GraphicsMode& picture : GraphicsModes) {
      int columns, rows;
      FitSymbolGrid(size, picture.Width, picture.Height, columns, rows);
      std::string where = std::to_string(picture.Width) + "x" + std::to_string(picture.Height) + " in " +
                          std::to_string(size.Columns) + "x" + std::to_string(size.Rows);
      // This has to be an assertion that stops the test, since both counts are divisors below.
      ASSERT_TRUE(columns >= 1 && columns <= size.Columns && rows >= 1 && rows <= size.Rows) << where;
      EXPECT_TRUE(columns == size.Columns || rows == size.Rows) << where;
      // Width over height of one cell: 1600/200 by 800/40 is 8 by 20 pixels, or 0.4, and 891/81 by
      // 500/25 is 11 by 20, or 0.55. Without pixel sizes a cell counts as half as wide as it is
      // tall.
      double cellShape = size.PixelWidth ? double(size.PixelWidth / size.Columns) / (size.PixelHeight / size.Rows) : 0.5;
      // Rounding to whole cells may change the shape by at most half a cell either way.
      double shown = columns * cellShape / rows, wanted = double(picture.Width) / picture.Height;
      // Half a cell is a share of 0.5/columns or 0.5/rows of a side. The larger share is doubled
      // and scaled by the shape: for 80 x 30 cells and a shape of 1.33 that allows about 0.044.
      double slack = std::max(0.5 / columns, 0.5 / rows) * 2 * shown;
      EXPECT_NEAR(shown, wanted, slack) << where;
    }
}

TEST(SymbolGrid, AFourByThreePictureInAHundredByThirtyTerminal) {
  int columns, rows;
  // Thirty rows are as tall as 60 cells are wide, and 60 times 640/480 is 80 columns, so the
  // height is the limit and 20 columns stay free.
  FitSymbolGrid({100, 30, 0, 0}, 640, 480, columns, rows);
  EXPECT_EQ(columns, 80);  // 30 rows of cells twice as tall as wide
  EXPECT_EQ(rows, 30);
}

// A graphics screen opened through the kernel in mode 0 (320 x 200): the left
// half palette index 4, the right half index 1.
class PictureFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    PcResetDevice();
    GkReset();
    GkInstallUserDriver("SVGA256", [] { return int16_t{0}; });
    int16_t driver = GraphicsDetect, mode = 0;
    GkInitGraph(driver, mode);
    // Both corners of a bar belong to it, so columns 0 to 159 and 160 to 319 meet without a gap or
    // an overlap.
    GkSetFillStyleSolid(4), GkBar(0, 0, 159, 199);
    GkSetFillStyleSolid(1), GkBar(160, 0, 319, 199);
    // The colours are set after the drawing on purpose: pixels hold only palette indexes, and the
    // frame has to look the colours up when it is built.
    GkSetRgbPalette(4, 250, 10, 20);
    GkSetRgbPalette(1, 5, 15, 200);
  }
  void TearDown() override {
    GkCloseGraph();
    GkReset();
    ReleasePictureCanvas();
  }
};

// The red, green, blue of every truecolour SGR of one line, in order.
static std::vector<std::vector<int>> LineColors(const std::string& line) {
  std::vector<std::vector<int>> colors;
  // A truecolour SGR reads "38;2;r;g;b" or "48;2;r;g;b". The search goes on one character after
  // each match, and a match without three numbers behind it is dropped: in ";2;2;10;20m" the
  // second ";2;" finds only 10 and 20.
  for (size_t at = line.find(";2;"); at != std::string::npos; at = line.find(";2;", at + 1)) {
    int r, g, b;
    if (std::sscanf(line.c_str() + at, ";2;%d;%d;%d", &r, &g, &b) == 3) colors.push_back({r, g, b});
  }
  return colors;
}

TEST_F(PictureFrame, SymbolsShowTheLeftAndRightHalvesInTheirPaletteColours) {
  std::string frame = "kept";
  BuildPictureFrame(PictureSymbols, {80, 25, 0, 0}, frame);
  ASSERT_EQ(frame.rfind("kept\x1b[H", 0), 0u) << "appended after what was there, from the top-left corner";
  int columns, rows;
  FitSymbolGrid(PictureArea({80, 25, 0, 0}), 320, 200, columns, rows);
  size_t lineEnds = 0;
  for (size_t at = frame.find('\n'); at != std::string::npos; at = frame.find('\n', at + 1)) {
    ASSERT_EQ(frame[at - 1], '\r') << "a bare line feed at " << at;
    ++lineEnds;
  }
  EXPECT_EQ(lineEnds, static_cast<size_t>(rows - 1));
  std::vector<std::vector<int>> colors = LineColors(frame.substr(0, frame.find('\r')));
  ASSERT_GE(colors.size(), 2u);
  EXPECT_EQ(colors.front(), (std::vector<int>{250, 10, 20}));
  EXPECT_EQ(colors.back(), (std::vector<int>{5, 15, 200}));
}

TEST_F(PictureFrame, APaletteRegisterChangeShowsInTheNextFrame) {
  std::string before, after;
  BuildPictureFrame(PictureSymbols, {80, 25, 0, 0}, before);
  // Nothing is drawn between the two frames, so a builder that looked only for changed pixels
  // would show the old colour.
  GkSetRgbPalette(4, 0, 255, 0);
  BuildPictureFrame(PictureSymbols, {80, 25, 0, 0}, after);
  EXPECT_EQ(LineColors(before.substr(0, before.find('\r'))).front(), (std::vector<int>{250, 10, 20}));
  EXPECT_EQ(LineColors(after.substr(0, after.find('\r'))).front(), (std::vector<int>{0, 255, 0}));
}

TEST_F(PictureFrame, PixelFramesAreThePicturesOwnSizeNeverScaled) {
  // 10 x 24 pixel cells: a frame padded to whole cells (320 x 216) would be scaled by the terminal.
  const TerminalSize size = {80, 25, 800, 600};
  std::string kitty, sixels;
  BuildPictureFrame(PictureKitty, size, kitty);
  BuildPictureFrame(PictureSixels, size, sixels);
  EXPECT_NE(kitty.find("s=320,v=200,"), std::string::npos) << kitty.substr(0, 80);
  // The search tells upper from lower case, so a C=1 key, which only keeps the cursor in place,
  // does not count as a cell count.
  EXPECT_EQ(kitty.find("c="), std::string::npos) << "no cell count to scale to";
  EXPECT_EQ(sixels.rfind("\x1b[H\x1bP", 0), 0u) << sixels.substr(0, 40);
  // The sixel raster attributes are the pixel aspect, 1 to 1, followed by the width and height.
  EXPECT_NE(sixels.find("\"1;1;320;200"), std::string::npos) << sixels.substr(0, 80);
  EXPECT_EQ(sixels.substr(sixels.size() - 2), "\x1b\\");
}

TEST(PictureFrameClosed, NothingIsBuiltWithoutAGraphicsScreen) {
  GkReset();
  std::string frame;
  BuildPictureFrame(PictureSymbols, {80, 25, 0, 0}, frame);
  EXPECT_TRUE(frame.empty());
}
