// The output file around the rows: its header, its palette block, where its rows
// start, how it looks to another reader, and what a stop part-way leaves in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "shared/Globals.h"
#include "engine/HideImage.h"
#include "pc/GraphicsKernel.h"
#include "pc/RunError.h"

namespace {

class EngineFileTest : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    WriteFileBytes(PatternName, StoredBmp8({{10, 11, 12, 13}, {20, 21, 22, 23}}));
  }
};

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(v >> 8);
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t from, size_t count) {
  return std::vector<uint8_t>(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + count));
}

Row Flat(const Row& p, int width) {  // LTR at ZScale 0 with R 4: column x is pattern column (x + 2) mod 4
  Row row;
  for (int x = 0; x < width; ++x) row.push_back(p[(x + 2) % 4]);
  return row;
}

const Row Pattern0 = {10, 11, 12, 13};
const Row Pattern1 = {20, 21, 22, 23};

// The fields a standard depth map hands on unchanged, set to values no default has.
std::vector<uint8_t> UnusualDepthMap(int32_t clrUsed) {
  std::vector<uint8_t> depth = StoredBmp8({Row(6, 1), Row(6, 2)});
  Put32(depth, 2, 99);       // bfSize, wrong on purpose
  Put16(depth, 6, 3);        // bfReserved1
  Put16(depth, 8, 9);        // bfReserved2
  Put32(depth, 34, 777);     // biSizeImage, not the real size
  Put32(depth, 38, 2835);    // biXPelsPerMeter
  Put32(depth, 42, 1234);    // biYPelsPerMeter
  Put32(depth, 46, static_cast<uint32_t>(clrUsed));
  Put32(depth, 50, 5);       // biClrImportant
  return depth;
}

TEST_F(EngineFileTest, StandardDepthMapHeaderIsKeptExceptTheFileSize) {
  struct Case {
    int32_t ClrUsed, Expected;
  };
  for (Case c : {Case{0, 0}, Case{256, 256}, Case{16, 256}, Case{300, 256}}) {
    SCOPED_TRACE(testing::Message() << "biClrUsed " << c.ClrUsed);
    std::vector<uint8_t> depth = UnusualDepthMap(c.ClrUsed);
    WriteFileBytes(DepthName, depth);
    RunHide({"LTR", "NORMAL", 0.0, 4});
    const std::vector<uint8_t> out = ReadFileBytes(OutputName);
    std::vector<uint8_t> expected = Slice(depth, 0, 54);
    Put32(expected, 2, 1078 + 8 * 2);
    Put32(expected, 46, static_cast<uint32_t>(c.Expected));
    EXPECT_EQ(Slice(out, 0, 54), expected);
    EXPECT_EQ(out.size(), 1078u + 16);
  }
}

// Whatever the depth map's header said about itself, the output's says what the
// output holds: a 40-byte info header, "BM", one plane, the palette at 54.
TEST_F(EngineFileTest, OutputHeaderDescribesTheOutputWhateverTheDepthMapSaid) {
  struct Case {
    const char* Name;
    size_t At;
    uint32_t Value;
    bool Wide;  // a 32-bit field, else 16-bit
  } cases[] = {{"biSize 108", 14, 108, true}, {"biSize 124", 14, 124, true}, {"biSize 12", 14, 12, true},
               {"biSize 64", 14, 64, true},   {"type XY", 0, 0x5958, false},  {"no planes", 26, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> depth = UnusualDepthMap(0);
    std::vector<uint8_t> expected = Slice(depth, 0, 54);
    Put32(expected, 2, 1078 + 8 * 2);
    if (c.Wide)
      Put32(depth, c.At, c.Value);
    else
      Put16(depth, c.At, static_cast<uint16_t>(c.Value));
    WriteFileBytes(DepthName, depth);
    RunHide({"LTR", "NORMAL", 0.0, 4});
    EXPECT_EQ(Slice(ReadFileBytes(OutputName), 0, 54), expected);
  }
}

TEST_F(EngineFileTest, OddWidthRowsEndInThreeZeroBytes) {
  std::vector<Row> depthRows(50, Row(101, 0));
  WriteFileBytes(DepthName, StoredBmp8(depthRows));
  RunHide({"LTR", "NORMAL", 0.0, 4});
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  ASSERT_EQ(out.size(), 1078u + 104 * 50);
  EXPECT_EQ(Get32(out, 2), 1078 + 104 * 50);
  EXPECT_EQ(Get32(out, 34), 104 * 50);
  for (int k = 0; k < 50; ++k) {
    EXPECT_EQ(StoredRow(out, 101, k), Flat(k % 2 ? Pattern1 : Pattern0, 101)) << "row " << k;
    EXPECT_EQ(PadBytes(out, 101, k), (Row{0, 0, 0})) << "row " << k;
  }
}

// The 'LtrNormal' rows of the hand-worked table, stored as RLE8: an absolute run
// of six, end of line; runs of 1 x 3 and 5 x 0, end of line; end of bitmap.
std::vector<uint8_t> RleDepthMap() {
  BmpFixture f;
  f.Width = 6, f.Height = 2, f.Compression = 1;
  f.Pixels = {0, 6, 0, 1, 0, 2, 0, 1, 0, 0, 1, 3, 5, 0, 0, 0, 0, 1};
  return MakeBmp(f);
}

TEST_F(EngineFileTest, RleDepthMapGivesAnUncompressedOutput) {
  WriteFileBytes(DepthName, StoredBmp8({{0, 1, 0, 2, 0, 1}, {3, 0, 0, 0, 0, 0}}));
  RunHide({"LTR", "NORMAL", 1.0, 4});
  const std::vector<uint8_t> fromPlain = ReadFileBytes(OutputName);

  const std::vector<uint8_t> rle = RleDepthMap();
  WriteFileBytes(DepthName, rle);
  RunHide({"LTR", "NORMAL", 1.0, 4});
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  EXPECT_EQ(Get32(out, 30), 0);             // biCompression
  EXPECT_EQ(Get32(out, 34), 8 * 2);         // biSizeImage counts the padded rows
  EXPECT_EQ(Get32(out, 2), 1078 + 8 * 2);   // bfSize
  EXPECT_EQ(Get32(rle, 34), 18);            // the depth map's own value was the RLE length
  EXPECT_EQ(Slice(out, 1078, 16), Slice(fromPlain, 1078, 16));
  EXPECT_EQ(StoredRow(out, 6, 0), (Row{12, 13, 11, 13, 12, 13}));
  EXPECT_EQ(ImageHeader.Info.biCompression, 1);  // the depth map's headers stay as read
  EXPECT_EQ(ImageHeader.File.bfSize, static_cast<int32_t>(rle.size()));
}

TEST_F(EngineFileTest, ShortPaletteBlockGetsAFullBlockAndRowsFrom1078) {
  // 16 palette entries, pixels from 118, biClrUsed 16; 32 x 32 so the 256 entries
  // the display reads from offset 54 are all inside the file.
  std::vector<Row> depthRows;
  for (int k = 0; k < 32; ++k) depthRows.push_back(Row(32, static_cast<uint8_t>(k)));
  std::vector<uint8_t> depth = StoredBmp8(depthRows, 16);
  Put32(depth, 46, 16);
  ASSERT_EQ(Get32(depth, 10), 118);
  WriteFileBytes(DepthName, depth);
  PrepareHide({"LTR", "NORMAL", 0.0, 4});
  for (int i = 0; i < 256; ++i) WorkingPalette[i] = RgbEntry{uint8_t(i), uint8_t(i ^ 0x3C), uint8_t(255 - i), 0};
  Hide();
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  ASSERT_EQ(out.size(), 1078u + 32 * 32);
  EXPECT_EQ(Get32(out, 10), 1078);
  EXPECT_EQ(Get32(out, 46), 256);
  EXPECT_EQ(Get32(out, 34), 32 * 32);  // the depth map's own value: it is uncompressed
  EXPECT_EQ(Get32(out, 2), 1078 + 32 * 32);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(Slice(out, 54 + 4 * size_t(i), 4), (std::vector<uint8_t>{uint8_t(255 - i), uint8_t(i ^ 0x3C), uint8_t(i), 0}))
        << "entry " << i;
  for (int k = 0; k < 32; ++k) EXPECT_EQ(StoredRow(out, 32, k), Flat(k % 2 ? Pattern1 : Pattern0, 32)) << k;
}

TEST_F(EngineFileTest, PixelOffsetBeyondThePaletteIsKeptWithZeroBytesBetween) {
  std::vector<uint8_t> depth = StoredBmp8({Row(6, 1), Row(6, 2)}, 256, 1100);
  WriteFileBytes(DepthName, depth);
  PrepareHide({"LTR", "NORMAL", 0.0, 4});
  for (int i = 0; i < 256; ++i) WorkingPalette[i] = RgbEntry{7, 7, 7, 0};
  Hide();
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  ASSERT_EQ(out.size(), 1100u + 16);
  EXPECT_EQ(Get32(out, 10), 1100);
  EXPECT_EQ(Get32(out, 2), 1100 + 16);
  EXPECT_EQ(Slice(out, 1074, 4), (std::vector<uint8_t>{7, 7, 7, 0}));  // the last palette entry
  EXPECT_EQ(Slice(out, 1078, 22), std::vector<uint8_t>(22, 0));
  EXPECT_EQ(StoredRow(out, 6, 0), Flat(Pattern0, 6));
  EXPECT_EQ(StoredRow(out, 6, 1), Flat(Pattern1, 6));
}

TEST_F(EngineFileTest, EmptyPicturesGiveHeadersAndPaletteOnly) {
  struct Case {
    int32_t Width, Height, OffBits;  // a gap after the palette block, and nothing after it
  };
  for (Case c : {Case{6, 0, 1078}, Case{0, 3, 1078}, Case{6, 0, 1090}, Case{0, 3, 1079}}) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height << " from " << c.OffBits);
    BmpFixture f;
    f.Width = c.Width, f.Height = c.Height, f.OffBits = c.OffBits;
    WriteFileBytes(DepthName, MakeBmp(f));
    RunHide({"SYMM", "NORMAL", 1.0, 4});
    const std::vector<uint8_t> out = ReadFileBytes(OutputName);
    ASSERT_EQ(out.size(), size_t(c.OffBits));
    EXPECT_EQ(Get32(out, 2), c.OffBits);
    EXPECT_EQ(Get32(out, 18), c.Width);
    EXPECT_EQ(Get32(out, 22), c.Height);
    EXPECT_TRUE(Settings.OutputCreated);
  }
}

// --- The palette block comes from the palette loop ---

TEST_F(EngineFileTest, LeavingThePaletteLoopAtOnceStoresTheLastWorkingPalette) {
  WriteFileBytes(DepthName, StoredBmp8({Row(6, 1), Row(6, 2)}));
  PrepareHide({"LTR", "NORMAL", 0.0, 4});
  for (int i = 0; i < 256; ++i) WorkingPalette[i] = RgbEntry{uint8_t(i), uint8_t(3 * i), uint8_t(i / 3), 0};
  Hide();
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(Slice(out, 54 + 4 * size_t(i), 4), (std::vector<uint8_t>{uint8_t(i / 3), uint8_t(3 * i), uint8_t(i), 0}))
        << "entry " << i;
}

TEST_F(EngineFileTest, KeyOInTheEnginesLoopShowsAndStoresThePatternsPalette) {
  std::vector<uint8_t> depth = StoredBmp8({Row(6, 1), Row(6, 2)});
  for (size_t at = 54; at < 1078; ++at) depth[at] = 0x77;  // a depth palette unlike the pattern's
  WriteFileBytes(DepthName, depth);
  const std::vector<uint8_t> pattern = ReadFileBytes(PatternName);
  bool seen = false, shown = false;
  PrepareHide({"LTR", "NORMAL", 0.0, 4}, "2\rox", [&] {
    // The last wait with the screen open comes after O: the display then holds
    // the pattern's palette.
    if (!Graphics.Open) return;
    seen = true;
    shown = true;
    for (int i = 0; i < 256; ++i) {
      const uint8_t* entry = &pattern[54 + 4 * size_t(i)];
      shown = shown && Graphics.Palette[i][0] == entry[2] && Graphics.Palette[i][1] == entry[1] &&
              Graphics.Palette[i][2] == entry[0];
    }
  });
  Hide();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(shown);
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  EXPECT_EQ(Slice(out, 54, 1024), Slice(pattern, 54, 1024));
  EXPECT_EQ(FilePalette[5].Red, pattern[54 + 4 * 5 + 2]);
}

// --- Another reader's view ---

TEST_F(EngineFileTest, ImageMagickReadsEveryOutput) {
  struct Case {
    int Width, Height;
  };
  for (Case c : {Case{6, 2}, Case{101, 3}, Case{1, 4}, Case{8, 5}}) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
    std::vector<Row> depthRows;
    for (int k = 0; k < c.Height; ++k) {
      Row row;
      for (int x = 0; x < c.Width; ++x) row.push_back(static_cast<uint8_t>((x * 7 + k * 3) % 5));
      depthRows.push_back(row);
    }
    WriteFileBytes(DepthName, StoredBmp8(depthRows));
    PrepareHide({"SYMM", "NORMAL", 1.0, 4});
    for (int i = 0; i < 256; ++i) WorkingPalette[i] = RgbEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    Hide();
    const std::vector<uint8_t> out = ReadFileBytes(OutputName);

    std::string size;
    ASSERT_TRUE(RunCommand(std::string("identify -format '%w %h' ") + OutputName, size));
    EXPECT_EQ(size, std::to_string(c.Width) + " " + std::to_string(c.Height));
    std::string rgb;
    ASSERT_TRUE(RunCommand(std::string("convert ") + OutputName + " -depth 8 rgb:-", rgb));
    std::string expected;  // top row first, each index through the stored palette
    for (int y = 0; y < c.Height; ++y)
      for (uint8_t index : StoredRow(out, c.Width, c.Height - 1 - y))
        expected += {char(index), char(255 - index), char(index * 7)};
    EXPECT_EQ(rgb, expected);
  }
}

// --- Stops on the way ---

TEST_F(EngineFileTest, DepthMapShortOfRowsStopsAndLeavesThePreviousOutput) {
  std::vector<uint8_t> depth = StoredBmp8({Row(6, 1), Row(6, 2)});
  Put32(depth, 22, 3);  // three rows claimed, two stored
  WriteFileBytes(DepthName, depth);
  const std::vector<uint8_t> previous = {'o', 'l', 'd'};
  WriteFileBytes(OutputName, previous);
  PrepareHide({"LTR", "NORMAL", 0.0, 4});
  ProgramStop stop = StopOf([&] { Hide(); });
  EXPECT_EQ(stop.Code, ErrorDiskRead);
  EXPECT_EQ(ReadFileBytes(OutputName), previous);
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{DepthName, OutputName, PatternName}));
  EXPECT_FALSE(Settings.OutputCreated);
}

// Files too short for what the rows need are found before the output exists:
// the reader's error, and the previous output as it was.
TEST_F(EngineFileTest, InputsShortOfTheirDataStopBeforeTheOutputIsTouched) {
  const std::vector<uint8_t> depth = StoredBmp8({Row(6, 1), Row(6, 2), Row(6, 3)});
  const std::vector<uint8_t> pattern = StoredBmp8({Pattern0, Pattern1, Pattern0});
  struct Case {
    const char* Name;
    std::vector<uint8_t> Depth, Pattern;
  };
  auto cut = [](std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
  };
  auto offset = [](std::vector<uint8_t> bytes, uint32_t offBits) {
    Put32(bytes, 10, offBits);
    return bytes;
  };
  const Case cases[] = {
      {"pattern short of its palette", depth, cut(pattern, 54 + 500)},
      {"pattern cut inside its second row", depth, cut(pattern, 1078 + 4 + 2)},
      {"pattern data past its end", depth, offset(pattern, 5000)},
      {"depth map data past its end", offset(depth, 5000), pattern},
      {"depth map cut inside its last row", cut(depth, 1078 + 16 + 3), pattern},
  };
  const std::vector<uint8_t> previous = {'o', 'l', 'd'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFileBytes(DepthName, c.Depth);
    WriteFileBytes(PatternName, c.Pattern);
    WriteFileBytes(OutputName, previous);
    PrepareHide({"LTR", "NORMAL", 0.0, 4});
    EXPECT_EQ(StopOf(Hide).Code, ErrorDiskRead);
    EXPECT_EQ(ReadFileBytes(OutputName), previous);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{DepthName, OutputName, PatternName}));
    EXPECT_EQ(ReadFileBytes(DepthName), c.Depth);
    // An output that cannot be created (101) shows which came first.
    PrepareHide({"LTR", "NORMAL", 0.0, 4});
    EXPECT_EQ(StopOf([] { HideImage(DepthName, PatternName, "none/OUT.BMP"); }).Code, ErrorDiskRead);
  }
}

// Bytes after the last row that make no whole row are passed over: a pattern
// repeats its rows as if its file ended there, and the picture is drawn whole.
TEST_F(EngineFileTest, BytesAfterTheLastRowTooFewForAnotherArePassedOver) {
  std::vector<uint8_t> depth = StoredBmp8({Row(6, 1), Row(6, 2), Row(6, 3)});
  depth.insert(depth.end(), {9, 9, 9, 9, 9});  // the rows are 8 bytes with their pad
  std::vector<uint8_t> pattern = StoredBmp8({Pattern0, Pattern1});
  pattern.insert(pattern.end(), {7, 7, 7});
  WriteFileBytes(DepthName, depth);
  WriteFileBytes(PatternName, pattern);
  RunHide({"LTR", "NORMAL", 0.0, 4});
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  ASSERT_EQ(out.size(), 1078u + 8 * 3);
  EXPECT_EQ(StoredRow(out, 6, 0), Flat(Pattern0, 6));
  EXPECT_EQ(StoredRow(out, 6, 1), Flat(Pattern1, 6));
  EXPECT_EQ(StoredRow(out, 6, 2), Flat(Pattern0, 6));  // the pattern started again
  EXPECT_TRUE(Settings.OutputCreated);
}

// An RLE8 pattern whose data breaks off in its third row: a depth map of two rows
// never reads that far and gets its output; one of three meets it when the row is read.
TEST_F(EngineFileTest, RlePatternCutShortMattersOnlyWhereTheRowsReachIt) {
  BmpFixture f;
  f.Width = 4, f.Height = 3, f.Compression = 1;
  f.Pixels = {4, 10, 0, 0, 4, 20, 0, 0, 0, 4, 30};  // an absolute run of 4 holding one byte
  WriteFileBytes(PatternName, MakeBmp(f));
  WriteFileBytes(DepthName, StoredBmp8({Row(6, 1), Row(6, 2)}));
  RunHide({"LTR", "NORMAL", 0.0, 4});
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  ASSERT_EQ(out.size(), 1078u + 8 * 2);
  EXPECT_EQ(StoredRow(out, 6, 1), Row(6, 20));

  const std::vector<uint8_t> previous = ReadFileBytes(OutputName);
  WriteFileBytes(DepthName, StoredBmp8({Row(6, 1), Row(6, 2), Row(6, 3)}));
  PrepareHide({"LTR", "NORMAL", 0.0, 4});
  EXPECT_EQ(StopOf(Hide).Code, ErrorDiskRead);
  EXPECT_EQ(ScreenPixels(1, 6), Row(6, 20));  // two rows were built before the third was read
  EXPECT_EQ(ReadFileBytes(OutputName), previous);
}

// An RLE8 pattern of absolute runs gives the stereogram the same pattern stored
// plainly gives. Its run bytes, 255s among them, read as pairs would make rows far
// wider than the row buffer: the trial decoding before the output reads them as data.
TEST_F(EngineFileTest, AnRlePatternOfAbsoluteRunsBuildsWhatThePlainOneBuilds) {
  Row first, second;
  for (int x = 0; x < 30; ++x) first.push_back(x % 2 ? 7 : 255), second.push_back(x % 2 ? 255 : 9);
  WriteFileBytes(DepthName, StoredBmp8({Row(32, 1), Row(32, 3)}));
  WriteFileBytes(PatternName, StoredBmp8({first, second}));
  RunHide({"LTR", "NORMAL", 1.0, 8});
  const std::vector<uint8_t> plain = ReadFileBytes(OutputName);
  BmpFixture f;
  f.Width = 30, f.Height = 2, f.Compression = 1;
  for (const Row* row : {&first, &second}) {
    f.Pixels.insert(f.Pixels.end(), {0, 30});
    f.Pixels.insert(f.Pixels.end(), row->begin(), row->end());
    f.Pixels.insert(f.Pixels.end(), {0, 0});
  }
  f.Pixels.insert(f.Pixels.end(), {0, 1});
  WriteFileBytes(PatternName, MakeBmp(f));
  RunHide({"LTR", "NORMAL", 1.0, 8});
  const std::vector<uint8_t> rle = ReadFileBytes(OutputName);
  ASSERT_EQ(rle.size(), 1078u + 32 * 2);
  EXPECT_EQ(rle, plain);
}

// The trial decoding refuses a pattern row too wide for the row buffer before the
// engine builds a row, and only where the engine would read it: as many rows as
// the depth map has.
TEST_F(EngineFileTest, AnOverlongRlePatternRowIsRefusedOnlyWhereTheRowsReachIt) {
  BmpFixture f;
  f.Width = 4, f.Height = 3, f.Compression = 1;
  f.Pixels = {4, 10, 0, 0, 4, 20, 0, 0};
  for (int run = 0; run < 10; ++run) f.Pixels.insert(f.Pixels.end(), {255, 30});  // the third row
  f.Pixels.insert(f.Pixels.end(), {0, 0, 0, 1});
  WriteFileBytes(PatternName, MakeBmp(f));
  WriteFileBytes(DepthName, StoredBmp8({Row(6, 1), Row(6, 2)}));
  RunHide({"LTR", "NORMAL", 0.0, 4});
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  ASSERT_EQ(out.size(), 1078u + 8 * 2);
  EXPECT_EQ(StoredRow(out, 6, 0), Row(6, 10));
  EXPECT_EQ(StoredRow(out, 6, 1), Row(6, 20));

  WriteFileBytes(DepthName, StoredBmp8({Row(6, 1), Row(6, 2), Row(6, 3)}));
  PrepareHide({"LTR", "NORMAL", 0.0, 4});
  EXPECT_EQ(RefusalOf(Hide).Message, "PAT.BMP: an RLE8 row decodes to more than 2048 pixels.");
  EXPECT_EQ(ScreenPixels(2, 6), Row(6, 1));  // refused before a row was built over the depth map
  EXPECT_EQ(ReadFileBytes(OutputName), out);
}

TEST_F(EngineFileTest, MissingFilesStopBeforeTheOutputIsTouched) {
  WriteFileBytes(DepthName, StoredBmp8({Row(6, 1), Row(6, 2)}));
  struct Case {
    const char* Depth;
    const char* Pattern;
    bool GraphicsOpened;  // a missing pattern fails with the depth map on the screen
  };
  for (Case c : {Case{"NONE.BMP", PatternName, false}, Case{DepthName, "NONE.BMP", true}}) {
    SCOPED_TRACE(testing::Message() << c.Depth << " " << c.Pattern);
    WriteFileBytes(OutputName, {1, 2, 3});
    bool opened = false;
    PrepareHide({"LTR", "NORMAL", 0.0, 4}, "2\rx", [&] { opened = opened || Graphics.Open; });
    ProgramStop stop = StopOf([&] { HideImage(c.Depth, c.Pattern, OutputName); });
    EXPECT_EQ(stop.Code, ErrorFileNotFound);
    opened = opened || Graphics.Open;
    EXPECT_EQ(opened, c.GraphicsOpened);
    EXPECT_EQ(ReadFileBytes(OutputName), (std::vector<uint8_t>{1, 2, 3}));
  }
}

// The tallest map there may be, 32767 rows, is taken and built to its top row.
TEST_F(EngineFileTest, TheTallestDepthMapIsBuiltToItsTopRow) {
  constexpr int Rows = 32767, Width = 4;
  WriteFileBytes(DepthName, StoredBmp8(std::vector<Row>(Rows, Row(Width, 0))));
  RunHide({"LTR", "NORMAL", 0.0, 4});
  const std::vector<uint8_t> out = ReadFileBytes(OutputName);
  ASSERT_EQ(out.size(), 1078u + size_t{Width} * Rows);
  EXPECT_EQ(Get32(out, 22), Rows);
  for (int k : {0, 1, Rows / 2, Rows - 2, Rows - 1})
    EXPECT_EQ(StoredRow(out, Width, k), Flat(k % 2 ? Pattern1 : Pattern0, Width)) << "row " << k;
}

}  // namespace
