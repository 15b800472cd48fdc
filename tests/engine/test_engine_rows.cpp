// What the engine puts in each output row: the tile, the shifts and the three
// sweep orders, checked on the bytes of the output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EngineTestSupport.h"
#include "shared/Globals.h"
#include "engine/HideImage.h"
#include "pc/Device.h"
#include "pc/GraphicsKernel.h"

namespace {

class EngineRowTest : public WorkFolderTest {};

int PositiveMod(int a, int n) { return ((a % n) + n) % n; }

Row Constant(int width, uint8_t value) { return Row(static_cast<size_t>(width), value); }

// Pattern column i holds 40 + i, so a column taken from the wrong place shows.
Row CountingRow(int width, int first = 40) {
  Row row;
  for (int i = 0; i < width; ++i) row.push_back(static_cast<uint8_t>(first + i));
  return row;
}

// --- Byte-exact outputs worked out by hand from the link rules ---
//
// Pattern 4 wide: first stored row 10 11 12 13, second 20 21 22 23; R = 4, h = 2.
// Depth map 6 wide (two pad bytes per row), two rows; m = 3.
struct ExactCase {
  const char* Name;
  HideSettings Settings;
  Row Depth0, Depth1;  // stored order: the first is the bottom row
  Row Out0, Out1;
};

const ExactCase ExactCases[] = {
    {"LtrNormal", {"LTR", "NORMAL", 1.0, 4},
     {0, 1, 0, 2, 0, 1}, {3, 0, 0, 0, 0, 0},
     {12, 13, 11, 13, 12, 13}, {22, 23, 20, 20, 22, 23}},
    {"LtrInvert", {"LTR", "INVERT", 1.0, 4},
     {0, 1, 1, 0, 0, 0}, {1, 1, 0, 0, 0, 0},
     {12, 13, 10, 11, 11, 13}, {22, 23, 20, 20, 22, 23}},
    {"RtlNormal", {"RTL", "NORMAL", 1.0, 4},
     {0, 0, 1, 0, 2, 0}, {1, 0, 0, 0, 0, 3},
     {12, 10, 10, 11, 10, 13}, {22, 23, 21, 21, 22, 23}},
    {"RtlInvert", {"RTL", "INVERT", 1.0, 4},
     {0, 0, 0, 1, 1, 0}, {0, 0, 0, 0, 1, 1},
     {12, 10, 10, 11, 12, 13}, {22, 23, 21, 21, 22, 23}},
    // Centre shift 2: k = 1, forward links from column 4, backward from column 2.
    {"SymmNormal", {"SYMM", "NORMAL", 1.0, 4},
     {0, 1, 0, 2, 1, 0}, {0, 0, 0, 0, 0, 0},
     {11, 13, 10, 11, 12, 10}, {22, 23, 20, 21, 22, 23}},
    // Centre shift -2: k = -1, the sweeps overlap on columns 2..4. Second row: centre
    // shift -1 gives k = 0 (toward zero), so no backward link starts at column 4.
    {"SymmInvert", {"SYMM", "INVERT", 1.0, 4},
     {0, 0, 1, 2, 0, 0}, {0, 0, 0, 1, 1, 0},
     {12, 13, 10, 11, 12, 12}, {22, 23, 20, 21, 22, 23}},
    // Heights 5 and 3 at ZScale 0.5: 2.5 and 1.5 both round to the even 2.
    {"HalvesRoundToEven", {"LTR", "NORMAL", 0.5, 4},
     {0, 5, 0, 0, 0, 0}, {0, 3, 0, 0, 0, 0},
     {12, 11, 10, 11, 12, 11}, {22, 21, 20, 21, 22, 21}},
    // A deep column right of the centre links onto column 2 before the backward
    // sweep reads it: the right half's links run first.
    {"SymmForwardBeforeBackward", {"SYMM", "NORMAL", 1.0, 4},
     {0, 0, 0, 0, 6, 0}, {0, 0, 0, 0, 5, 0},
     {10, 13, 10, 11, 12, 13}, {22, 20, 20, 21, 22, 23}},
    {"RtlScaled", {"RTL", "NORMAL", 2.0, 4},
     {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0},
     {10, 13, 10, 11, 10, 13}, {22, 23, 20, 21, 22, 23}},
};

std::vector<uint8_t> ExpectedFile(const std::vector<uint8_t>& depth, const ExactCase& c) {
  std::vector<uint8_t> file(depth.begin(), depth.begin() + 54);
  const uint32_t size = 1078 + 8 * 2;
  for (int i = 0; i < 4; ++i) file[2 + i] = static_cast<uint8_t>(size >> (8 * i));
  file.resize(1078, 0);  // the palette block: WorkingPalette is all black at start
  for (const Row* row : {&c.Out0, &c.Out1}) {
    file.insert(file.end(), row->begin(), row->end());
    file.insert(file.end(), {0, 0});
  }
  return file;
}

TEST_F(EngineRowTest, SmallCasesGiveTheBytesWorkedOutByHand) {
  WriteFileBytes(PatternName, StoredBmp8({{10, 11, 12, 13}, {20, 21, 22, 23}}));
  for (const ExactCase& c : ExactCases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> depth = StoredBmp8({c.Depth0, c.Depth1});
    depth[2] = 0x55;  // a wrong bfSize in the depth map must not reach the output
    WriteFileBytes(DepthName, depth);
    RunHide(c.Settings);
    EXPECT_EQ(ReadFileBytes(OutputName), ExpectedFile(depth, c));
    EXPECT_TRUE(Settings.OutputCreated);
  }
}

// --- Flat and constant rows: the periods the rules promise ---

struct FlatCase {
  int Width, Repeat;
};

TEST_F(EngineRowTest, ZScaleZeroShowsThePatternHalfARepeatOn) {
  for (FlatCase c : {FlatCase{13, 5}, FlatCase{9, 4}, FlatCase{7, 7}, FlatCase{3, 1}}) {
    SCOPED_TRACE(testing::Message() << "W " << c.Width << " R " << c.Repeat);
    const Row pattern = CountingRow(c.Repeat + 3);  // columns past R must not be used
    WriteFileBytes(PatternName, StoredBmp8({pattern}));
    WriteFileBytes(DepthName, StoredBmp8({CountingRow(c.Width, 200), Constant(c.Width, 255)}));
    for (const char* hide : {"NORMAL", "INVERT"}) {
      RunHide({"LTR", hide, 0.0, c.Repeat});
      const std::vector<uint8_t> out = ReadFileBytes(OutputName);
      for (int k = 0; k < 2; ++k) {
        Row expected;
        for (int x = 0; x < c.Width; ++x) expected.push_back(pattern[(x + c.Repeat / 2) % c.Repeat]);
        EXPECT_EQ(StoredRow(out, c.Width, k), expected) << hide << " row " << k;
      }
    }
  }
}

struct ConstantCase {
  const char* Symmetry;
  const char* HideType;
  int Width, Repeat;
  uint8_t Height;
  double ZScale;
  int Shift;  // the height times ZScale, rounded, with the hide type's sign
};

// One height across the row: the chain repeats the first R - s tiled positions
// ("LTR", anchored left) or the last R - s ("RTL", anchored right). The inverted
// cases at full depth aim links beyond both ends of the link row.
const ConstantCase ConstantCases[] = {
    {"LTR", "NORMAL", 23, 6, 2, 1.0, 2},     {"LTR", "NORMAL", 23, 7, 3, 1.0, 3},
    {"LTR", "NORMAL", 23, 8, 5, 0.5, 2},     {"RTL", "NORMAL", 23, 6, 2, 1.0, 2},
    {"RTL", "NORMAL", 23, 8, 1, 1.5, 2},     {"RTL", "INVERT", 23, 5, 3, 1.0, -3},
    {"LTR", "INVERT", 2048, 100, 255, 2.0, -510}, {"RTL", "INVERT", 700, 100, 255, 2.0, -510},
};

uint8_t ConstantRowColumn(const ConstantCase& c, const Row& pattern, int x) {
  const int period = c.Repeat - c.Shift;
  const int half = c.Repeat / 2;
  if (c.Symmetry[0] == 'L') return pattern[PositiveMod(x + half, period) % c.Repeat];
  const int anchor = c.Width - period;  // first of the positions that keep their tile
  return pattern[PositiveMod(anchor + PositiveMod(x - half - anchor, period), c.Repeat)];
}

TEST_F(EngineRowTest, ConstantRowsRepeatWithThePeriodChangedByTheShift) {
  for (const ConstantCase& c : ConstantCases) {
    SCOPED_TRACE(testing::Message() << c.Symmetry << " " << c.HideType << " W " << c.Width << " R " << c.Repeat
                                    << " s " << c.Shift);
    const Row pattern = CountingRow(c.Repeat);
    WriteFileBytes(PatternName, StoredBmp8({pattern}));
    WriteFileBytes(DepthName, StoredBmp8({Constant(c.Width, c.Height), Constant(c.Width, c.Height)}));
    RunHide({c.Symmetry, c.HideType, c.ZScale, c.Repeat});
    const std::vector<uint8_t> out = ReadFileBytes(OutputName);
    Row expected;
    for (int x = 0; x < c.Width; ++x) expected.push_back(ConstantRowColumn(c, pattern, x));
    EXPECT_EQ(StoredRow(out, c.Width, 0), expected);
    EXPECT_EQ(StoredRow(out, c.Width, 1), expected);
  }
}

TEST_F(EngineRowTest, SymmetricFlatRowsMirrorTheTileAboutTheCentre) {
  const int width = 12, centre = 6;
  for (int repeat : {5, 4}) {
    SCOPED_TRACE(testing::Message() << "R " << repeat);
    const Row pattern = CountingRow(repeat);
    WriteFileBytes(PatternName, StoredBmp8({pattern}));
    WriteFileBytes(DepthName, StoredBmp8({CountingRow(width, 100)}));
    RunHide({"SYMM", "NORMAL", 0.0, repeat});
    const Row row = StoredRow(ReadFileBytes(OutputName), width, 0);
    Row expected;
    for (int x = 0; x < width; ++x)
      expected.push_back(pattern[PositiveMod(x < centre ? x - repeat / 2 : x + repeat / 2, repeat)]);
    EXPECT_EQ(row, expected);
    // An odd repeat shows one pattern column twice where the halves meet.
    ASSERT_EQ(row.size(), size_t{width});
    EXPECT_EQ(row[centre - 1] == row[centre], repeat % 2 == 1);
  }
}

TEST_F(EngineRowTest, OneColumnPictureTakesOnlyTheRightHalfStep) {
  WriteFileBytes(PatternName, StoredBmp8({{10, 11, 12, 13}}));
  for (const char* hide : {"NORMAL", "INVERT"}) {
    for (uint8_t height : {0, 3, 9}) {
      SCOPED_TRACE(testing::Message() << hide << " height " << int(height));
      WriteFileBytes(DepthName, StoredBmp8({{height}}));
      RunHide({"SYMM", hide, 1.0, 4});
      const std::vector<uint8_t> out = ReadFileBytes(OutputName);
      EXPECT_EQ(out.size(), 1078u + 4);
      EXPECT_EQ(StoredRow(out, 1, 0), Row{12});
      EXPECT_EQ(PadBytes(out, 1, 0), (Row{0, 0, 0}));
    }
  }
}

// --- What the tile takes when the repeat is wider than the pattern ---

TEST_F(EngineRowTest, RepeatWiderThanThePatternTakesTheRestFromTheRowBuffer) {
  WriteFileBytes(PatternName, StoredBmp8({{10, 11, 12}, {20, 21, 22}}));
  WriteFileBytes(DepthName, StoredBmp8({{1, 2, 3, 4, 5, 6, 7, 8}, {31, 32, 33, 34, 35, 36, 37, 38}}));
  RunHide({"LTR", "NORMAL", 0.0, 5});
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  // First row: columns 3 and 4 come from the depth map's last row, read by the display.
  EXPECT_EQ(StoredRow(out, 8, 0), (Row{12, 34, 35, 10, 11, 12, 34, 35}));
  // Second row: from the first output row.
  EXPECT_EQ(StoredRow(out, 8, 1), (Row{22, 10, 11, 20, 21, 22, 10, 11}));
}

// An RLE8 pattern 3 wide whose second row overshoots to 5 pixels. The engine
// decodes such a pattern once before it makes the output; the first tile must
// still borrow from what the display left, not from that trial decoding.
TEST_F(EngineRowTest, TrialDecodingOfAnRlePatternLeavesTheRowBufferForTheFirstTile) {
  BmpFixture f;
  f.Width = 3, f.Height = 2, f.Compression = 1;
  f.Pixels = {0, 3, 10, 11, 12, 0, 0, 0, 0, 5, 20, 21, 22, 23, 24, 0, 0, 0};
  WriteFileBytes(PatternName, MakeBmp(f));
  WriteFileBytes(DepthName, StoredBmp8({{1, 2, 3, 4, 5, 6, 7, 8}, {31, 32, 33, 34, 35, 36, 37, 38}}));
  RunHide({"LTR", "NORMAL", 0.0, 5});
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  EXPECT_EQ(StoredRow(out, 8, 0), (Row{12, 34, 35, 10, 11, 12, 34, 35}));
  // The second pattern row fills all five columns of the tile itself.
  EXPECT_EQ(StoredRow(out, 8, 1), (Row{22, 23, 24, 20, 21, 22, 23, 24}));
}

// --- The pattern file's rows, in order, repeating ---

TEST_F(EngineRowTest, ShortPatternStartsAgainFromItsFirstRow) {
  const std::vector<Row> patternRows = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  // With a gap after the palette the rewind must go to the file's own pixel offset.
  for (int32_t offBits : {-1, 1078 + 12}) {
    SCOPED_TRACE("pixel offset " + std::to_string(offBits));
    WriteFileBytes(PatternName, StoredBmp8(patternRows, 256, offBits));
    std::vector<Row> depthRows(5, Constant(6, 9));
    WriteFileBytes(DepthName, StoredBmp8(depthRows));
    RunHide({"LTR", "NORMAL", 0.0, 4});
    const std::vector<uint8_t> out = ReadFileBytes(OutputName);
    for (int k = 0; k < 5; ++k) {
      const Row& p = patternRows[k % 2];
      EXPECT_EQ(StoredRow(out, 6, k), (Row{p[2], p[3], p[0], p[1], p[2], p[3]})) << "row " << k;
    }
  }
}

TEST_F(EngineRowTest, TallPatternIsUsedOnlyAsFarAsNeeded) {
  WriteFileBytes(PatternName, StoredBmp8({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}}));
  WriteFileBytes(DepthName, StoredBmp8({Constant(4, 0), Constant(4, 0)}));
  RunHide({"LTR", "NORMAL", 0.0, 4});
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  EXPECT_EQ(StoredRow(out, 4, 0), (Row{3, 4, 1, 2}));
  EXPECT_EQ(StoredRow(out, 4, 1), (Row{7, 8, 5, 6}));
  EXPECT_EQ(out.size(), 1078u + 8);
}

TEST_F(EngineRowTest, RlePatternEndingInEndOfBitmapGivesOneEmptyRowBeforeRewinding) {
  // One absolute-run row 1 2 3 4, its end-of-line pair, then the end-of-bitmap pair.
  BmpFixture pattern;
  pattern.Width = 4, pattern.Height = 1, pattern.Compression = 1;
  pattern.Pixels = {0, 4, 1, 2, 3, 4, 0, 0, 0, 1};
  WriteFileBytes(PatternName, MakeBmp(pattern));
  WriteFileBytes(DepthName, StoredBmp8({Constant(4, 0), Constant(4, 0), Constant(4, 0)}));
  RunHide({"LTR", "NORMAL", 0.0, 4});
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  EXPECT_EQ(StoredRow(out, 4, 0), (Row{3, 4, 1, 2}));
  // The empty row leaves the first output row as the tile.
  EXPECT_EQ(StoredRow(out, 4, 1), (Row{1, 2, 3, 4}));
  EXPECT_EQ(StoredRow(out, 4, 2), (Row{3, 4, 1, 2}));
}

// --- Sweeps that start outside the row ---

// W 320, R 32, full inverted depth: k = -255, so the forward sweep starts at -95
// and the backward one at 415. Those columns have shift 0 and the link row holds
// nothing there (zero from the start of the call); the zeros travel in along the
// chains to both edges. Every other link lands outside what is read.
Row OutsideSweepRow(const Row& pattern) {
  Row row;
  for (int x = 0; x < 320; ++x) {
    if (x <= 47 || x >= 272)
      row.push_back(0);
    else
      row.push_back(pattern[PositiveMod(x < 160 ? x - 16 : x + 16, 32)]);
  }
  return row;
}

TEST_F(EngineRowTest, SymmetricInvertedSweepsStartingOutsideTheRowUseShiftZero) {
  const Row pattern = CountingRow(100, 1);
  WriteFileBytes(PatternName, StoredBmp8({pattern}));
  WriteFileBytes(DepthName, StoredBmp8({Constant(320, 255), Constant(320, 255)}));
  RunHide({"SYMM", "INVERT", 2.0, 32});
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  EXPECT_EQ(StoredRow(out, 320, 0), OutsideSweepRow(pattern));
  EXPECT_EQ(StoredRow(out, 320, 1), OutsideSweepRow(pattern));
}

TEST_F(EngineRowTest, WorkingArraysStartClearInEveryCall) {
  const Row pattern = CountingRow(100, 1);
  WriteFileBytes(PatternName, StoredBmp8({pattern}));
  WriteFileBytes(DepthName, StoredBmp8({Constant(320, 255), Constant(320, 255)}));
  // A wide repeat first fills the link row far beyond both ends of the row.
  RunHide({"LTR", "NORMAL", 0.0, 100});
  RunHide({"SYMM", "INVERT", 2.0, 32});
  EXPECT_EQ(StoredRow(ReadFileBytes(OutputName), 320, 0), OutsideSweepRow(pattern));
}

// --- The screen ---

TEST_F(EngineRowTest, RowsAreDrawnFromTheBottomUpOverTheDepthMap) {
  const int height = 25;
  std::vector<Row> patternRows;
  for (int k = 0; k < height; ++k) patternRows.push_back(CountingRow(4, 4 * k + 1));
  WriteFileBytes(PatternName, StoredBmp8(patternRows));
  WriteFileBytes(DepthName, StoredBmp8(std::vector<Row>(height, Constant(6, 200))));
  std::vector<Row> screen;
  PrepareHide({"LTR", "NORMAL", 0.0, 4}, "2\rx", [&] {
    if (Graphics.Open) {
      screen.clear();
      for (int y = 0; y < height; ++y) screen.push_back(ScreenPixels(y, 6));
    }
  });
  Hide();
  ASSERT_EQ(screen.size(), size_t{height});
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  // Rows 0 and 1 hold the markers (radius 1); every row below is stored row 24 - y.
  for (int y = 2; y < height; ++y) EXPECT_EQ(screen[y], StoredRow(out, 6, height - 1 - y)) << "screen row " << y;
  EXPECT_FALSE(Graphics.Open);
}

// At each frame point: how many screen rows already show the hidden image.
std::vector<int> RowsShown;
int RowsShownHeight;

void CountRowsShown() {
  int shown = 0;
  for (int y = 0; y < RowsShownHeight; ++y) shown += GkGetPixel(0, y) != 200 && GkGetPixel(0, y) != 0;
  RowsShown.push_back(shown);
}

TEST_F(EngineRowTest, EachRowIsOfferedToTheScreenOnceItIsDrawn) {
  RowsShownHeight = 7;
  RowsShown.clear();
  WriteFileBytes(PatternName, StoredBmp8({{1, 2, 3, 4}}));
  WriteFileBytes(DepthName, StoredBmp8(std::vector<Row>(RowsShownHeight, Constant(6, 200))));
  PrepareHide({"LTR", "NORMAL", 0.0, 4});
  Device.FramePoint = CountRowsShown;
  Hide();
  std::vector<int> engineRows;
  for (int shown : RowsShown)
    if (shown > 0) engineRows.push_back(shown);
  EXPECT_EQ(engineRows, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(EngineRowTest, MarkersAreTwoUpwardWedgesOnTheScreenOnly) {
  // W 40, H 100, R 8: centres (20 + 4, 5) and (20 - 4, 5), radius 5.
  const Row pattern = CountingRow(8, 1);
  WriteFileBytes(PatternName, StoredBmp8({pattern}));
  WriteFileBytes(DepthName, StoredBmp8(std::vector<Row>(100, Constant(40, 200))));
  std::vector<Row> screen;
  PrepareHide({"LTR", "NORMAL", 0.0, 8}, "2\rx", [&] {
    if (!Graphics.Open) return;
    screen.clear();
    for (int y = 0; y < 12; ++y) screen.push_back(ScreenPixels(y, 40));
  });
  Hide();
  ASSERT_EQ(screen.size(), 12u);
  auto isMarker = [](uint8_t c) { return c == 15 || c == 255; };  // fill, or the outline's colour
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  for (int cx : {24, 16}) {
    SCOPED_TRACE(testing::Message() << "centre x " << cx);
    for (int y : {5, 3, 1}) EXPECT_TRUE(isMarker(screen[y][cx])) << "y " << y;
    // Below the centre and to either side lie outside the 80..100 degree wedge.
    EXPECT_EQ(screen[7][cx], pattern[(cx + 4) % 8]);
    EXPECT_EQ(screen[5][cx - 3], pattern[(cx - 3 + 4) % 8]);
    EXPECT_EQ(screen[5][cx + 3], pattern[(cx + 3 + 4) % 8]);
  }
  for (int k = 0; k < 100; ++k) {
    const Row row = StoredRow(out, 40, k);
    ASSERT_EQ(std::count_if(row.begin(), row.end(), isMarker), 0) << "stored row " << k;
  }
}

// The markers' radius is H div 20: below 20 rows it is 0 and each marker is the
// single apex pixel on the top row, in the outline's colour.
TEST_F(EngineRowTest, MarkerRadiusIsTheHeightDividedByTwenty) {
  struct Case {
    int Height;
    std::vector<std::pair<int, int>> Marked;  // (column offset from the centre point, screen row)
  };
  const Case cases[] = {
      {1, {{0, 0}}},
      {19, {{0, 0}}},
      {20, {{0, 0}, {0, 1}}},
      {39, {{0, 0}, {0, 1}}},
  };
  // W 40, R 8, h 4: centre points at columns 24 and 16.
  const Row pattern = CountingRow(8, 1);
  WriteFileBytes(PatternName, StoredBmp8({pattern}));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "H " << c.Height);
    WriteFileBytes(DepthName, StoredBmp8(std::vector<Row>(size_t(c.Height), Constant(40, 200))));
    std::vector<Row> screen;
    PrepareHide({"LTR", "NORMAL", 0.0, 8}, "2\rx", [&] {
      if (!Graphics.Open) return;
      screen.clear();
      for (int y = 0; y < c.Height; ++y) screen.push_back(ScreenPixels(y, 40));
    });
    Hide();
    ASSERT_EQ(screen.size(), size_t(c.Height));
    const std::vector<uint8_t> out = ReadFileBytes(OutputName);
    std::vector<std::pair<int, int>> expected;
    for (int cx : {16, 24})
      for (auto [dx, y] : c.Marked) expected.push_back({cx + dx, y});
    std::sort(expected.begin(), expected.end());
    std::vector<std::pair<int, int>> differing;
    for (int y = 0; y < c.Height; ++y) {
      const Row stored = StoredRow(out, 40, c.Height - 1 - y);
      for (int x = 0; x < 40; ++x) {
        if (screen[size_t(y)][size_t(x)] == stored[size_t(x)]) continue;
        differing.push_back({x, y});
        EXPECT_TRUE(screen[size_t(y)][size_t(x)] == 15 || screen[size_t(y)][size_t(x)] == 255) << x << ", " << y;
      }
    }
    std::sort(differing.begin(), differing.end());
    EXPECT_EQ(differing, expected);
  }
}

}  // namespace
