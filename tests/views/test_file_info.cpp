// The file information report: header rows, derived figures and warnings, the
// palette listing after the first key, and the files it cannot read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "FileInfoRun.h"
#include "shared/Globals.h"
#include "pc/RunError.h"
#include "pc/TextScreen.h"

namespace {

// Feeds the report small bitmaps made in memory and compares its rows with expected text. The
// builders turn a BmpFixture into bytes with MakeBmp and then overwrite single header fields at
// fixed offsets, so a file can hold values that contradict each other. The tests write the bytes
// to a file, run the report and check the header and palette rows it returns; files that stop the
// run go to ShowFileInfo directly. ImageHeader and FilePalette are shared globals, so what they
// hold belongs to the latest run.
void Put32(std::vector<uint8_t>& b, size_t at, int64_t value) {
  // Values wrap to 32 bits and go out low byte first: 65537 becomes 1, 0, 1, 0. The vector must
  // already reach at + 4.
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Offsets count from the start of the file: biSizeImage is 20 bytes into the info header, which
// follows the 14-byte file header.
constexpr size_t BfSize = 2, BiSizeImage = 34;

// The pattern tile's layout: 100 x 100, 8 bits, uncompressed, 11078 bytes.
std::vector<uint8_t> PatternLayout() {
  BmpFixture f;
  f.Width = f.Height = 100;
  // A row of 100 bytes is a multiple of four and needs no padding, so the file is 14 + 40 + 1024 +
  // 10000 = 11078 bytes.
  f.Pixels.assign(10000, 7);
  return MakeBmp(f);
}

// An RLE8 file of 100 x 10 pixels whose data begins at 1080: its uncompressed
// file size is 1080 + 1000 = 2080, whatever bfSize says.
std::vector<uint8_t> Rle8WithSize(int32_t bfSize) {
  BmpFixture f;
  // The palette ends at 54 + 1024 = 1078; starting the data at 1080 shows that the stored offset
  // is used, not one worked out from the palette.
  f.Width = 100, f.Height = 10, f.Compression = 1, f.OffBits = 1080;
  f.Pixels = {0, 1};  // end of bitmap
  std::vector<uint8_t> b = MakeBmp(f);
  // Overwritten last, so the field need not match the real length. The saving is measured against
  // 2080: 1560 gives 25%, 2600 gives -25%.
  Put32(b, BfSize, bfSize);
  return b;
}

std::vector<uint8_t> WithBitCount(uint16_t bits, int entries) {
  BmpFixture f;
  // With ClrUsed at 0 the palette size has to follow from the bit count: 4 bits give 16 entries,
  // 64 bytes, and an image offset of 54 + 64 = 118.
  f.BitCount = bits, f.Width = 8, f.Height = 2, f.PaletteEntries = entries, f.ClrUsed = 0;
  f.Pixels.assign(16, 0);
  return MakeBmp(f);
}

std::vector<uint8_t> Padded101() {
  BmpFixture f;
  f.Width = 101, f.Height = 10;
  // Rows of 101 are padded to 104 bytes, so ten take 1040 and the file 1078 + 1040 = 2118.
  f.Pixels.assign(104 * 10, 1);
  std::vector<uint8_t> b = MakeBmp(f);
  Put32(b, BiSizeImage, 0);  // the report gives the size the rows take, not this
  return b;
}

// Works on its own copy, so calls can be nested to patch several fields. The bytes must fit inside
// the file, as nothing is appended.
std::vector<uint8_t> Patched(std::vector<uint8_t> b, size_t at, std::vector<uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
  return b;
}

std::vector<uint8_t> Patched32(std::vector<uint8_t> b, size_t at, int64_t value) {
  Put32(b, at, value);
  return b;
}

const char* const SmallerUncompressed = "***  This File Smaller When UnCompressed  ***";

struct ReportCase {
  const char* What;
  std::vector<uint8_t> File;
  std::vector<std::string> Rows;  // rows of the report that must stand there, in this order
  // The row saying that the sizes were not compared also brings the count to 24.
  size_t HeaderRows;              // 23, or 24 with the "smaller when uncompressed" row
  // One row per entry, or a single row saying why the palette is not listed.
  size_t PaletteRows;
  // Empty when the last row is not checked.
  std::string LastPaletteRow;
};

class FileInfoTest : public WorkFolderTest {};

TEST_F(FileInfoTest, ReportsEachKindOfFileRowByRow) {
  const std::string Warn = " *MUST BE CONVERTED TO 256 FOR VELTOR*";
  // Patched offsets are 10 for the image offset, 18 and 22 for width and height, 30 for the
  // compression. Palette entry 255 starts at 54 + 4 * 255 = 1074. In the case beyond 32 bits,
  // 3000000 x 2000000 is 6 million million bytes; in the empty one the uncompressed size is 0 + 0
  // = 0, which leaves nothing to take a percentage of.
  const ReportCase cases[] = {
      {"pattern layout", PatternLayout(), PatternTileReport("PAT.BMP"), 23, 256, "Col:255 R:127 G:  0 B:255"},
      {"RLE8 saving a quarter", Rle8WithSize(1560),
       {"File Size: 1560", "Compression Scheme: 1 (RLE Compression)  25.00%", "Reserved1: 0"}, 23, 256, ""},
      {"RLE8 larger than uncompressed", Rle8WithSize(2600),
       {"Compression Scheme: 1 (RLE Compression)  -25.00%", SmallerUncompressed, "Reserved1: 0",
        "Image Offset: 1080", "Image Size - # BitMap Bytes: 1000"},
       24, 256, ""},
      {"101 wide, padded", Padded101(),
       {"Information about File: PAT.BMP 101x10x256", "File Size: 2118", "Compression Scheme: 0 (None)",
        "Reserved1: 0", "Picture Width: 101", "Image Size - # BitMap Bytes: 1040"},
       23, 256, ""},
      {"4-bit", WithBitCount(4, 16),
       {"Information about File: PAT.BMP 8x2x 16", "Type Of BMP (# Bits/Pixel): 4 (16-Color)" + Warn,
        "Size Of Color Info: 64", "Image Offset: 118", "# Colors Used: 0"},
       23, 16, "Col: 15 R:  7 G:240 B: 15"},
      {"1-bit", WithBitCount(1, 2),
       {"Information about File: PAT.BMP 8x2x  2", "Type Of BMP (# Bits/Pixel): 1 (2-Color)" + Warn,
        "Size Of Color Info: 8"},
       23, 2, "Col:  1 R:  0 G:254 B:  1"},
      {"no BM signature", Patched(PatternLayout(), 0, {'M', 'B'}),
       {"File Size: 11078", "File Type:", "Type Of BMP (# Bits/Pixel): 8 (256-Color)", "Important Colors: 0"}, 23,
       256, ""},
      {"an entry stored blue 10, green 20, red 30", Patched(PatternLayout(), 54 + 4 * 255, {10, 20, 30, 0}), {}, 23,
       256, "Col:255 R: 30 G: 20 B: 10"},
      // Beyond the data model each figure that cannot be worked out says so.
      {"16 bits per pixel", WithBitCount(16, 0),
       {"Information about File: PAT.BMP 8x2x(more than 256 colours)",
        "Type Of BMP (# Bits/Pixel): 16 (Unknown)" + Warn, "Size Of Color Info: (more than 256 colours: not read)"},
       23, 1, "Palette not listed: 16 bits per pixel give more than 256 colours."},
      {"compression beyond 16 bits", Patched32(PatternLayout(), 30, 65537),
       {"Compression Scheme: 65537 (beyond 16 bits) *MUST BE (NONE) OR (RLE) FOR VELTOR*", "Reserved1: 0"}, 23, 256,
       ""},
      {"sizes beyond 32 bits", Patched32(Patched32(Rle8WithSize(9000), 18, 3000000), 22, 2000000),
       {"Compression Scheme: 1 (RLE Compression)  (size beyond 32 bits)",
        "***  Uncompressed Size Beyond 32 Bits: Not Compared  ***", "Picture Width: 3000000",
        "Image Size - # BitMap Bytes: (beyond 32 bits)"},
       24, 256, ""},
      {"an empty RLE8 picture at offset 0", Patched32(Patched32(Rle8WithSize(1100), 10, 0), 18, 0),
       {"Compression Scheme: 1 (RLE Compression)    n/a", SmallerUncompressed, "Image Offset: 0",
        "Image Size - # BitMap Bytes: 0"},
       24, 256, ""},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.What);
    WriteFileBytes("PAT.BMP", c.File);
    ReportRun run = RunFileInfo("PAT.BMP");
    ASSERT_EQ(run.KeysTaken, 2);
    // Catches an extra or missing row, which the ordered search below would pass over.
    EXPECT_EQ(run.Header.size(), c.HeaderRows);
    auto at = run.Header.begin();
    for (const std::string& row : c.Rows) {
      // The search resumes at the previous match, so rows in the wrong order fail. It includes
      // that match, so the rows listed for a case must differ from each other.
      at = std::find(at, run.Header.end(), row);
      EXPECT_NE(at, run.Header.end()) << "no row \"" << row << "\" after the one before it";
    }
    // Stops the test on a mismatch, so back() is not called on an empty list.
    ASSERT_EQ(run.Palette.size(), c.PaletteRows);
    if (!c.LastPaletteRow.empty()) {
      EXPECT_EQ(run.Palette.back(), c.LastPaletteRow);
    }
  }
}

// Every header field holds a value of its own, so a row showing another field's
// value cannot pass for right.
TEST_F(FileInfoTest, EachRowShowsItsOwnField) {
  BmpFixture f;
  // ClrUsed 77 does not shorten the palette: the colour info stays at 1024 bytes and the image
  // offset at 1078.
  f.Width = 12, f.Height = 5, f.ClrUsed = 77;
  f.Pixels.assign(60, 1);
  std::vector<uint8_t> b = MakeBmp(f);
  // Low byte first: 0x0457 is 1111, and 0x08AE below is 2222.
  b[6] = 0x57, b[7] = 0x04;  // Reserved1 1111
  b[8] = 0xAE, b[9] = 0x08;  // Reserved2 2222
  b[26] = 3;                 // planes
  // This value must not appear in the report, which shows the computed 12 * 5 = 60.
  Put32(b, BiSizeImage, 4444);
  Put32(b, 38, 5555);
  Put32(b, 42, 6666);
  Put32(b, 50, 88);
  WriteFileBytes("ALL.BMP", b);
  ReportRun run = RunFileInfo("ALL.BMP");
  const std::vector<std::string> expected = {"Information about File: ALL.BMP 12x5x256",
                                             std::string(76, '-'),
                                             "File Size: 1138",
                                             "File Type: BM (BitMap)",
                                             "Type Of BMP (# Bits/Pixel): 8 (256-Color)",
                                             "Compression Scheme: 0 (None)",
                                             "Reserved1: 1111",
                                             "Reserved2: 2222",
                                             "Size Of File Header: 14",
                                             "Size Of Info Header: 40",
                                             "Size Of Color Info: 1024",
                                             "Image Offset: 1078",
                                             "Structure Size: 40",
                                             "Picture Width: 12",
                                             "Picture Height: 5",
                                             "Image Size - # BitMap Bytes: 60",
                                             "# Color Planes: 3",
                                             "---The Following Values are Frequently MisReported---",
                                             "Horiz Resolution: 5555",
                                             "Vert Resolution: 6666",
                                             "# Colors Used: 77",
                                             "Important Colors: 88",
                                             "Be Prepared to Hit the <Pause> Key"};
  // Comparing the whole list fixes the order, the count and the wording of the header at once.
  EXPECT_EQ(run.Header, expected);
}

TEST_F(FileInfoTest, ListsEveryEntryAndLeavesHeadersAndPaletteBehind) {
  WriteFileBytes("WIDE.BMP", Padded101());
  ReportRun run = RunFileInfo("WIDE.BMP");
  ASSERT_EQ(run.Palette.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    char line[40];
    // The fixture's palette gives entry i blue i, green 255 - i and red i / 2, so exchanged
    // channels show up; entry 255 reads R:127 G:  0 B:255.
    std::snprintf(line, sizeof line, "Col:%3d R:%3d G:%3d B:%3d", i, i / 2, 255 - i, i);
    EXPECT_EQ(run.Palette[static_cast<size_t>(i)], line);
    EXPECT_EQ(FilePalette[i].Blue, i);
  }
  EXPECT_EQ(ImageHeader.Info.biWidth, 101);
  EXPECT_EQ(ImageHeader.Info.biSizeImage, 1040);  // computed, replacing the file's 0
}

TEST_F(FileInfoTest, MissingOrShortFilesStopTheRunOnACleanScreen) {
  std::vector<uint8_t> whole = PatternLayout();
  // Forty bytes end inside the 54 bytes of headers.
  WriteFileBytes("HEAD.BMP", std::vector<uint8_t>(whole.begin(), whole.begin() + 40));
  // One byte short of the 1024 the palette takes.
  WriteFileBytes("PAL.BMP", std::vector<uint8_t>(whole.begin(), whole.begin() + 54 + 1023));
  struct { const char* Name; int Code; } cases[] = {
      {"NONE.BMP", ErrorFileNotFound}, {"HEAD.BMP", ErrorDiskRead}, {"PAL.BMP", ErrorDiskRead}};
  for (auto c : cases) {
    SCOPED_TRACE(c.Name);
    // Two keys are as many as a complete report takes, so the stop comes from the file and not
    // from a lack of keys.
    HeadlessStart("xx");
    // Text put there first, so that an empty row 1 afterwards proves the screen was cleared before
    // the stop.
    TsWrite("the sub-menu before the report");
    EXPECT_EQ(StopOf([&] { ShowFileInfo(c.Name); }).Code, c.Code);
    EXPECT_EQ(ScreenRow(1), "");
  }
  // The rows are not the report's business: a file that ends after its palette is reported whole.
  WriteFileBytes("ROWS.BMP", std::vector<uint8_t>(whole.begin(), whole.begin() + 1078));
  EXPECT_EQ(RunFileInfo("ROWS.BMP").Palette.size(), 256u);
}

}  // namespace
