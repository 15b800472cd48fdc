// ShowPicture through the headless machine: the script answers the video-mode
// question, the framebuffer shows where each stored row went.
#include <algorithm>
#include <cstring>

#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "pc/GraphicsKernel.h"
#include "pc/RunError.h"
#include "frontends/headless/Headless.h"
#include "views/Views.h"
#include "support/TestSupport.h"

namespace {

constexpr char Mode320x200 = '0';
constexpr char Mode640x480 = '2';
const char* const PictureName = "PIC.BMP";

void Show(char mode, const char* name = PictureName) {
  HeadlessStart(std::string(1, mode) + "\r");
  ShowPicture(name);
}

// The framebuffer's rows 0..height-1, columns 0..width-1.
std::vector<std::vector<uint8_t>> Screen(int width, int height) {
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rows[static_cast<size_t>(y)].push_back(GkGetPixel(x, y));
  return rows;
}

// Five wide (three pad bytes per row), four high, every pixel its own value:
// row y, column x holds 10*y + x + 1, so a flip or a shift shows at once.
std::vector<std::vector<uint8_t>> SmallPicture() {
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < 4; ++y) {
    rows.emplace_back();
    for (int x = 0; x < 5; ++x) rows.back().push_back(static_cast<uint8_t>(10 * y + x + 1));
  }
  return rows;
}

// The same rows as RLE8, bottom row first: an encoded run for the first pixel, an
// absolute run (odd, so padded) for the other four, each row closed by end of line,
// the data by end of bitmap.
std::vector<uint8_t> SmallPictureRle(const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> data;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    data.insert(data.end(), {0x01, (*row)[0], 0x00, 0x04});
    data.insert(data.end(), row->begin() + 1, row->end());
    data.insert(data.end(), {0x00, 0x00});
  }
  data.insert(data.end(), {0x00, 0x01});
  return data;
}

class ShowPictureTest : public WorkFolderTest {};

TEST_F(ShowPictureTest, StoredRowKGoesToScreenRowHeightMinusOneMinusK) {
  WriteFileBytes(PictureName, MakeBmp8(SmallPicture()));
  Show(Mode320x200);
  auto expected = SmallPicture();
  for (auto& row : expected) row.push_back(0);  // nothing right of the picture
  expected.push_back(std::vector<uint8_t>(6, 0));  // nor below it
  EXPECT_EQ(Screen(6, 5), expected);
  EXPECT_TRUE(Graphics.Open);
  EXPECT_EQ(Headless.FramePoints, 4) << "one frame point per row";
  EXPECT_EQ(ImageHeader.Info.biWidth, 5);
  EXPECT_EQ(ImageHeader.Info.biHeight, 4);
  // The file's palette is kept, the screen's is left as the mode change set it.
  EXPECT_EQ(FilePalette[7].Blue, 7);
  EXPECT_EQ(FilePalette[7].Green, 248);
  EXPECT_EQ(FilePalette[7].Red, 3);
  uint8_t palette[256][3];
  GkDefaultPalette(palette);
  EXPECT_EQ(std::memcmp(palette, Graphics.Palette, sizeof palette), 0);
}

// What the text screen and the shared records held while the video mode was asked.
struct AtTheQuestion {
  std::string SizeLine;
  RgbQuad Entry7;
  bool GraphicsOpen;
};

AtTheQuestion ShowObserved(char mode) {
  AtTheQuestion seen{};
  bool asked = false;
  HeadlessStart(std::string(1, mode) + "\r", [&] {
    if (asked) return;
    asked = true;
    seen = {ScreenRow(1), FilePalette[7], Graphics.Open};
  });
  ShowPicture(PictureName);
  return seen;
}

TEST_F(ShowPictureTest, HeadersAndPaletteAreReadBeforeTheVideoModeQuestion) {
  WriteFileBytes(PictureName, MakeBmp8(SmallPicture()));
  const AtTheQuestion seen = ShowObserved(Mode320x200);
  EXPECT_EQ(seen.SizeLine, "Current Picture Size: 5x4x256");
  EXPECT_EQ(seen.Entry7.Blue, 7);
  EXPECT_EQ(seen.Entry7.Green, 248);
  EXPECT_EQ(seen.Entry7.Red, 3);
  EXPECT_FALSE(seen.GraphicsOpen);
  EXPECT_EQ(Screen(5, 4), SmallPicture());
}

// The palette comes from offset 54 and the rows from bfOffBits whatever the
// signature, biSize or biPlanes say.
TEST_F(ShowPictureTest, OddHeaderFieldsDoNotChangeWhereThingsAreRead) {
  struct {
    const char* Name;
    size_t Offset;
    std::vector<uint8_t> Bytes;
  } cases[] = {{"biSize 12", 14, {12, 0, 0, 0}},
               {"biSize 108", 14, {108, 0, 0, 0}},
               {"signature XY", 0, {'X', 'Y'}},
               {"biPlanes 3", 26, {3, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> file = MakeBmp8(SmallPicture());
    std::copy(c.Bytes.begin(), c.Bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(c.Offset));
    WriteFileBytes(PictureName, file);
    Show(Mode320x200);
    EXPECT_EQ(Screen(5, 4), SmallPicture());
    for (int entry : {0, 1, 200, 255}) {
      EXPECT_EQ(FilePalette[entry].Blue, entry) << entry;
      EXPECT_EQ(FilePalette[entry].Green, 255 - entry) << entry;
      EXPECT_EQ(FilePalette[entry].Red, entry / 2) << entry;
    }
  }
}

TEST_F(ShowPictureTest, FourBitFileReadsSixteenEntriesAndOneBytePerPixel) {
  BmpFixture f;
  f.BitCount = 4, f.PaletteEntries = 16, f.ClrUsed = 16;
  f.Width = 3, f.Height = 2;
  f.Pixels = {0x12, 0x34, 0x56, 0, 0x78, 0x9A, 0xBC, 0};
  WriteFileBytes(PictureName, MakeBmp(f));
  const AtTheQuestion seen = ShowObserved(Mode320x200);
  EXPECT_EQ(seen.SizeLine, "Current Picture Size: 3x2x 16");
  EXPECT_EQ(Screen(3, 2), (std::vector<std::vector<uint8_t>>{{0x78, 0x9A, 0xBC}, {0x12, 0x34, 0x56}}));
  EXPECT_EQ(FilePalette[15].Blue, 15);
  EXPECT_EQ(FilePalette[15].Green, 240);
  EXPECT_EQ(FilePalette[15].Red, 7);
  // Entries past the sixteen keep what they held (zero after the reset).
  EXPECT_EQ(FilePalette[16].Blue, 0);
  EXPECT_EQ(FilePalette[16].Green, 0);
  EXPECT_EQ(FilePalette[16].Red, 0);
}

TEST_F(ShowPictureTest, EightBitFileReadsAllEntriesWhatEverBiClrUsedSays) {
  // Sixteen palette entries stored, pixel rows from offset 118: the 240 entries
  // read beyond the stored ones are the pixel bytes.
  constexpr int Width = 4, Height = 240;
  auto pixel = [](int k, int x) { return static_cast<uint8_t>((k * Width + x) % 251 + 1); };
  BmpFixture f;
  f.PaletteEntries = 16, f.ClrUsed = 16;
  f.Width = Width, f.Height = Height;
  for (int k = 0; k < Height; ++k)
    for (int x = 0; x < Width; ++x) f.Pixels.push_back(pixel(k, x));
  WriteFileBytes(PictureName, MakeBmp(f));
  Show(Mode640x480);
  EXPECT_EQ(FilePalette[15].Blue, 15);
  for (int entry : {16, 17, 255}) {
    const int k = entry - 16;  // one stored row of four bytes per entry
    EXPECT_EQ(FilePalette[entry].Blue, pixel(k, 0)) << entry;
    EXPECT_EQ(FilePalette[entry].Green, pixel(k, 1)) << entry;
    EXPECT_EQ(FilePalette[entry].Red, pixel(k, 2)) << entry;
    EXPECT_EQ(FilePalette[entry].Reserved, pixel(k, 3)) << entry;
  }
  // The rows themselves are read from bfOffBits, the first stored one at the bottom.
  for (int k : {0, 1, 120, 239})
    for (int x = 0; x < Width; ++x) EXPECT_EQ(GkGetPixel(x, Height - 1 - k), pixel(k, x)) << k << "," << x;
}

TEST_F(ShowPictureTest, Rle8PictureLandsLikeTheUncompressedOne) {
  BmpFixture f;
  f.Width = 5, f.Height = 4, f.Compression = 1;
  f.Pixels = SmallPictureRle(SmallPicture());
  WriteFileBytes(PictureName, MakeBmp(f));
  Show(Mode320x200);
  EXPECT_EQ(Screen(5, 4), SmallPicture());
  EXPECT_EQ(GkGetPixel(0, 4), 0);
  // End of line then end of bitmap: one more call stores nothing and draws the
  // top row again on row -1, off the screen.
  EXPECT_EQ(Headless.FramePoints, 5);
}

TEST_F(ShowPictureTest, TrailingBytesAreDrawnAboveTheScreen) {
  BmpFixture f;
  f.Width = 2, f.Height = 2;
  f.Pixels = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0};  // three stored rows for a height of two
  WriteFileBytes(PictureName, MakeBmp(f));
  Show(Mode320x200);
  EXPECT_EQ(Screen(2, 3), (std::vector<std::vector<uint8_t>>{{3, 4}, {1, 2}, {0, 0}}));
  EXPECT_EQ(Headless.FramePoints, 3);
}

// Some writers pad their files: bytes too few for a row after the picture's rows
// end the drawing without an error; a whole extra row is still drawn above.
TEST_F(ShowPictureTest, BytesTooFewForARowAfterThePictureEndTheDrawing) {
  struct Case {
    std::vector<uint8_t> Tail;
    int Rows;  // rows drawn
  } cases[] = {{{9}, 2}, {{9, 9}, 2}, {{5, 6, 7, 0, 9, 9}, 3}, {{5, 6, 7}, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Tail));
    BmpFixture f;
    f.Width = 3, f.Height = 2;
    f.Pixels = {1, 2, 3, 0, 3, 4, 5, 0};
    f.Pixels.insert(f.Pixels.end(), c.Tail.begin(), c.Tail.end());
    WriteFileBytes(PictureName, MakeBmp(f));
    Show(Mode320x200);
    EXPECT_EQ(Screen(3, 2), (std::vector<std::vector<uint8_t>>{{3, 4, 5}, {1, 2, 3}}));
    EXPECT_EQ(Headless.FramePoints, c.Rows);
  }
}

TEST_F(ShowPictureTest, HeightZeroOrNegativeDrawsEveryRowOffTheScreen) {
  for (int32_t height : {0, -3}) {
    SCOPED_TRACE("height " + std::to_string(height));
    BmpFixture f;
    f.Width = 2, f.Height = height;
    f.Pixels = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0};
    WriteFileBytes(PictureName, MakeBmp(f));
    Show(Mode320x200);
    EXPECT_EQ(Screen(4, 4), std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(4, 0)));
    EXPECT_EQ(Headless.FramePoints, 3) << "all three rows are read";
  }
}

TEST_F(ShowPictureTest, WidthZeroEndsAfterOneRow) {
  BmpFixture f;
  f.Width = 0, f.Height = 3;
  f.Pixels = {9, 9, 9, 9};
  WriteFileBytes(PictureName, MakeBmp(f));
  Show(Mode320x200);
  EXPECT_TRUE(Graphics.Open);
  EXPECT_EQ(Headless.FramePoints, 1);
  EXPECT_EQ(GkGetPixel(0, 2), 0);
}

TEST_F(ShowPictureTest, HundredSquareFillsTheTopLeftCorner) {
  std::vector<std::vector<uint8_t>> rows(100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) rows[static_cast<size_t>(y)].push_back(static_cast<uint8_t>(y * 3 + x + 1));
  WriteFileBytes(PictureName, MakeBmp8(rows));
  Show(Mode640x480);
  auto screen = Screen(101, 101);
  for (int y = 0; y < 100; ++y) {
    std::vector<uint8_t> row(screen[static_cast<size_t>(y)].begin(), screen[static_cast<size_t>(y)].end() - 1);
    EXPECT_EQ(row, rows[static_cast<size_t>(y)]) << "screen row " << y;
    EXPECT_EQ(screen[static_cast<size_t>(y)][100], 0);
  }
  EXPECT_EQ(screen[100], std::vector<uint8_t>(101, 0));
}

TEST_F(ShowPictureTest, PictureLargerThanTheScreenShowsItsTopLeftPart) {
  constexpr int Width = 330, Height = 210;
  auto pixel = [](int y, int x) { return static_cast<uint8_t>((y * 5 + x) % 251 + 1); };
  std::vector<std::vector<uint8_t>> rows(Height);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) rows[static_cast<size_t>(y)].push_back(pixel(y, x));
  WriteFileBytes(PictureName, MakeBmp8(rows));
  Show(Mode320x200);
  for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 199}, {319, 199}, {123, 45}})
    EXPECT_EQ(GkGetPixel(x, y), pixel(y, x)) << x << "," << y;
}

TEST_F(ShowPictureTest, DeltaSkipsLandLaterRowsInTheirPlace) {
  BmpFixture f;
  f.Width = 3, f.Height = 3, f.Compression = 1;
  // Bottom row 5, 0, 0; a move one right and two up; the top row's third pixel 6.
  f.Pixels = {0x01, 0x05, 0x00, 0x02, 0x01, 0x02, 0x01, 0x06, 0x00, 0x01};
  WriteFileBytes(PictureName, MakeBmp(f));
  Show(Mode320x200);
  EXPECT_EQ(Screen(3, 3), (std::vector<std::vector<uint8_t>>{{0, 0, 6}, {0, 0, 0}, {5, 0, 0}}));
  EXPECT_EQ(Headless.FramePoints, 3);
}

TEST_F(ShowPictureTest, NewPictureOwesNoRowsFromAnEarlierOne) {
  // The first picture's data ends right after an upward delta, owing a row.
  BmpFixture owing;
  owing.Width = 3, owing.Height = 3, owing.Compression = 1;
  owing.Pixels = {0x02, 0x04, 0x00, 0x02, 0x00, 0x02};
  WriteFileBytes("OWING.BMP", MakeBmp(owing));
  // The next picture's data starts where the first one's ended, so only the
  // reset at its start tells the two apart.
  BmpFixture next;
  next.Width = 2, next.Height = 1, next.Compression = 1;
  next.OffBits = 54 + 1024 + static_cast<int32_t>(owing.Pixels.size());
  next.Pixels = {0x02, 0x07, 0x00, 0x01};
  WriteFileBytes(PictureName, MakeBmp(next));
  HeadlessStart("0\r0\r");
  ShowPicture("OWING.BMP");
  ShowPicture(PictureName);
  EXPECT_EQ(Screen(2, 1), (std::vector<std::vector<uint8_t>>{{7, 7}}));
}

// Files outside what the display holds: refused before the video-mode question.
struct RefusedCase {
  const char* Name;
  uint16_t BitCount;
  int32_t Width, Height, Compression;
};

const RefusedCase RefusedCases[] = {
    {"SixteenBitsPerPixel", 16, 4, 2, 0},
    {"HeightBeyond16Bits", 8, 4, 40000, 0},
    {"HeightBelow16Bits", 8, 4, -40000, 0},
    {"UncompressedWiderThan2048", 8, 2049, 2, 0},
    {"UncompressedNegativeWidth", 8, -5, 2, 0},
    {"CompressionBeyond16Bits", 8, 4, 2, 70000},
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.Name; }

class ShowPictureRefusals : public WorkFolderTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ShowPictureRefusals, RefusedNamingTheFileBeforeGraphicsOpens) {
  const RefusedCase& c = GetParam();
  BmpFixture f;
  f.BitCount = c.BitCount, f.Width = c.Width, f.Height = c.Height, f.Compression = c.Compression;
  f.Pixels.assign(64, 1);
  WriteFileBytes(PictureName, MakeBmp(f));
  Refusal refusal = RefusalOf([&] { Show(Mode320x200); });
  EXPECT_NE(refusal.Message.find(PictureName), std::string::npos) << refusal.Message;
  EXPECT_FALSE(Graphics.Open);
  EXPECT_EQ(Headless.KeysHandedOut, 0) << "the video mode was asked";
}

INSTANTIATE_TEST_SUITE_P(Display, ShowPictureRefusals, ::testing::ValuesIn(RefusedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Files that stop the program: the code, and whether graphics had been opened by then.
struct StopCase {
  const char* Name;
  std::vector<uint8_t> (*Make)();
  int Code;
  bool GraphicsOpen;
};

std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}
std::vector<uint8_t> TwoRowPicture() { return MakeBmp8({{1, 2, 3}, {4, 5, 6}}); }

const StopCase StopCases[] = {
    {"HeadersCut", [] { return Truncated(TwoRowPicture(), 30); }, ErrorDiskRead, false},
    {"PaletteCut", [] { return Truncated(TwoRowPicture(), 54 + 100); }, ErrorDiskRead, false},
    {"RowCut", [] { return Truncated(TwoRowPicture(), 1078 + 6); }, ErrorDiskRead, true},
    {"CompressionTwoEndsQuietlyAfterTheModeQuestion",
     [] {
       BmpFixture f;
       f.Width = 2, f.Height = 1, f.Compression = 2, f.Pixels = {1, 2, 0, 0};
       return MakeBmp(f);
     },
     0, true},
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.Name; }

class ShowPictureStops : public WorkFolderTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ShowPictureStops, StopsWithTheRightCode) {
  const StopCase& c = GetParam();
  WriteFileBytes(PictureName, c.Make());
  ProgramStop stop = StopOf([&] { Show(Mode320x200); });
  EXPECT_EQ(stop.Code, c.Code) << stop.Message;
  EXPECT_EQ(Graphics.Open, c.GraphicsOpen);
}

INSTANTIATE_TEST_SUITE_P(Display, ShowPictureStops, ::testing::ValuesIn(StopCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ShowPictureTest, MissingFileIsRunTimeErrorTwo) {
  ProgramStop stop = StopOf([&] { Show(Mode320x200, "NOSUCH.BMP"); });
  EXPECT_EQ(stop.Code, ErrorFileNotFound);
  EXPECT_FALSE(Graphics.Open);
}

TEST_F(ShowPictureTest, RleRowPastTheBufferIsRefusedWhileDrawing) {
  BmpFixture f;
  f.Width = 4000, f.Height = 2, f.Compression = 1;
  for (int i = 0; i < 9; ++i) f.Pixels.insert(f.Pixels.end(), {0xFF, 0x03});
  f.Pixels.insert(f.Pixels.end(), {0x00, 0x01});
  WriteFileBytes(PictureName, MakeBmp(f));
  EXPECT_THROW(Show(Mode320x200), Refusal);
}

}  // namespace
