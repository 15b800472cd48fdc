/*
 * Pins down how BMP headers, palette and pixel rows are laid out in bytes, from single fields up
 * to a whole file on disk. Fields pass between a BitmapHeader and its 54 bytes, and the size
 * helpers derive row, image and file sizes from the width. The header defaults and the file
 * writing work on shared globals (ImageHeader, WorkingPalette, RowBuffer), so the tests that use
 * them reset them first. The file is made in the order defaults, size, headers, rows, palette.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "pc/RunError.h"
#include "support/TestSupport.h"

class BmpHeaderTest : public WorkFolderTest {};

TEST_F(BmpHeaderTest, HeadersRoundTripByteForByte) {
  uint8_t bytes[BitmapHeadersSize];
  // 37 is odd, so no two of the 54 bytes are equal and a field read from the wrong offset shows
  // up.
  for (int i = 0; i < BitmapHeadersSize; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  BitmapHeader header;
  DecodeBitmapHeaders(bytes, header);
  uint8_t again[BitmapHeadersSize];
  EncodeBitmapHeaders(header, again);
  // A round trip alone would also pass if both directions shared the same wrong offset, so the
  // fields are compared with the raw bytes next.
  EXPECT_EQ(0, memcmp(bytes, again, sizeof bytes));
  // Fields sit at their offsets, little-endian.
  EXPECT_EQ(header.File.bfType, bytes[0] | bytes[1] << 8);
  EXPECT_EQ(static_cast<uint32_t>(header.Info.biWidth),
            bytes[18] | bytes[19] << 8 | bytes[20] << 16 | static_cast<uint32_t>(bytes[21]) << 24);
  EXPECT_EQ(header.Info.biBitCount, bytes[28] | bytes[29] << 8);
  // Byte 53 is 53 * 37 + 11 = 1972, cut to 180, so its top bit is set: it is widened to unsigned
  // before the shift, and the field is compared as unsigned too.
  EXPECT_EQ(static_cast<uint32_t>(header.Info.biClrImportant),
            bytes[50] | bytes[51] << 8 | bytes[52] << 16 | static_cast<uint32_t>(bytes[53]) << 24);
}

TEST(BmpHelpers, PaddedRowSizeAndPaletteCount) {
  EXPECT_EQ(PaddedRowSize(100), 100);
  EXPECT_EQ(PaddedRowSize(101), 104);
  EXPECT_EQ(PaddedRowSize(1), 4);
  EXPECT_EQ(PaddedRowSize(0), 0);
  // Rounded up to a multiple of four also below zero, where truncating division would not.
  const std::pair<int32_t, int32_t> rounded[] = {{2047, 2048}, {2049, 2052}, {-1, 0},
                                                {-3, 0},      {-4, -4},     {-5, -4}, {-9, -8}};
  // For -5, (width + 3) / 4 * 4 would truncate -2 / 4 to 0 and give 0 instead of -4.
  for (auto [width, size] : rounded) EXPECT_EQ(PaddedRowSize(width), size) << width;
  BitmapHeader header{};
  for (int bits : {0, 1, 4, 8}) {
    header.Info.biBitCount = static_cast<uint16_t>(bits);
    EXPECT_EQ(PaletteEntryCount(header), 1 << bits);
  }
  header.Info.biBitCount = 24;
  EXPECT_THROW(PaletteEntryCount(header), Refusal);
}

TEST(BmpHelpers, SetHeaderDefaultsFillsTheFixedFieldsAndLeavesTheSizes) {
  ResetGlobals();
  // Start from a header whose every byte differs, as a picture read earlier leaves it.
  uint8_t bytes[BitmapHeadersSize];
  for (int i = 0; i < BitmapHeadersSize; ++i) bytes[i] = static_cast<uint8_t>(0x91 + i * 13);
  DecodeBitmapHeaders(bytes, ImageHeader);
  // SetHeaderDefaults changes the global in place, so the sizes to compare with are copied first.
  const BitmapHeader before = ImageHeader;
  SetHeaderDefaults();
  // 19778 is 0x4D42: 'B' (0x42) in the low byte comes first in the file, then 'M'.
  EXPECT_EQ(ImageHeader.File.bfType, 19778);
  EXPECT_EQ(ImageHeader.File.bfReserved1, 0);
  EXPECT_EQ(ImageHeader.File.bfReserved2, 0);
  // 14 + 40 bytes of headers and 256 palette entries of 4 bytes: 54 + 1024 = 1078.
  EXPECT_EQ(ImageHeader.File.bfOffBits, 1078);
  EXPECT_EQ(ImageHeader.Info.biSize, 40);
  EXPECT_EQ(ImageHeader.Info.biPlanes, 1);
  EXPECT_EQ(ImageHeader.Info.biBitCount, 8);
  EXPECT_EQ(ImageHeader.Info.biCompression, 0);
  EXPECT_EQ(ImageHeader.Info.biXPelsPerMeter, 0);
  EXPECT_EQ(ImageHeader.Info.biYPelsPerMeter, 0);
  EXPECT_EQ(ImageHeader.Info.biClrUsed, 256);
  EXPECT_EQ(ImageHeader.Info.biClrImportant, 0);
  // The caller sets these four.
  EXPECT_EQ(ImageHeader.File.bfSize, before.File.bfSize);
  EXPECT_EQ(ImageHeader.Info.biWidth, before.Info.biWidth);
  EXPECT_EQ(ImageHeader.Info.biHeight, before.Info.biHeight);
  EXPECT_EQ(ImageHeader.Info.biSizeImage, before.Info.biSizeImage);
  // Written out, the defaults stand at their offsets.
  EncodeBitmapHeaders(ImageHeader, bytes);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(bytes[10] | bytes[11] << 8 | bytes[12] << 16 | bytes[13] << 24, 1078);
  EXPECT_EQ(bytes[14], 40);
  EXPECT_EQ(bytes[26], 1);
  EXPECT_EQ(bytes[28], 8);
  EXPECT_EQ(bytes[46] | bytes[47] << 8, 256);
}

// The four sizes follow the padded rows and where the header puts the pixel data;
// the other fields stay the writer's.
TEST(BmpHelpers, SizeHeaderSetsTheFourSizesFromTheRowsAndTheDataOffset) {
  // First case: a width of 5 is padded to 8, two rows make 16, and 1078 + 16 = 1094. In the last
  // case the given size of 7 is taken unpadded: 1078 + 7 = 1085.
  const struct {
    int32_t Width, Height, OffBits, ImageSize;  // ImageSize -1: uncompressed rows
    int32_t SizeImage, FileSize;
  } cases[] = {{5, 2, 1078, -1, 16, 1094}, {4, 3, 118, -1, 12, 130}, {0, 9, 1078, -1, 0, 1078},
               {2048, 1, 1078, -1, 2048, 3126}, {5, 2, 1078, 7, 7, 1085}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Width);
    BitmapHeader header = HeaderDefaults;
    header.File.bfOffBits = c.OffBits;
    // Differs from the default of 8, so a reset would be noticed; the expected sizes still count
    // one byte per pixel of width.
    header.Info.biBitCount = 4;
    if (c.ImageSize < 0)
      SizeHeader(header, c.Width, c.Height);
    else
      SizeHeader(header, c.Width, c.Height, c.ImageSize);
    EXPECT_EQ(header.Info.biWidth, c.Width);
    EXPECT_EQ(header.Info.biHeight, c.Height);
    EXPECT_EQ(header.Info.biSizeImage, c.SizeImage);
    EXPECT_EQ(header.File.bfSize, c.FileSize);
    EXPECT_EQ(header.File.bfOffBits, c.OffBits);
    EXPECT_EQ(header.Info.biBitCount, 4);
  }
}

// A generated 8-bit file laid down in the writers' order, then read back by another tool.
TEST_F(BmpHeaderTest, WrittenFileIsExactAndReadableByImageMagick) {
  ResetGlobals();
  SetHeaderDefaults();
  SetImageSize(5, 2);
  // Red rises as blue falls, so swapped channels are seen: entry 3 is red 3, blue 252, and the
  // file must hold 252, 0, 3, 0.
  for (int i = 0; i < 256; ++i) WorkingPalette[i] = RgbEntry{static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i), 0};
  {
    ByteFile file = ByteFile::Create("OUT.BMP");
    WriteBitmapHeaders(file, ImageHeader);
    file.Seek(ImageHeader.File.bfOffBits);
    for (int row = 0; row < 2; ++row) {
      for (int x = 0; x < 5; ++x) RowBuffer[x] = static_cast<uint8_t>(row * 10 + x);
      WritePixelRow(file, 5);
    }
    // Nothing seeks back after the rows, yet the palette is expected at byte 54, between the
    // headers and the pixels.
    WritePaletteBlock(file, PaletteEntryCount(ImageHeader));
    file.Close();
  }
  std::vector<uint8_t> bytes = ReadFileBytes("OUT.BMP");
  ASSERT_EQ(bytes.size(), 1078u + 16);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(bytes[2] | bytes[3] << 8, 1078 + 16);  // bfSize: the whole file
  EXPECT_EQ(bytes[10] | bytes[11] << 8, 1078);
  EXPECT_EQ(bytes[34], 16);  // biSizeImage: two rows of 5 padded to 8
  // Palette entries as blue, green, red, 0.
  EXPECT_EQ(bytes[54 + 4 * 3 + 0], 252);
  EXPECT_EQ(bytes[54 + 4 * 3 + 2], 3);
  EXPECT_EQ(bytes[54 + 4 * 3 + 3], 0);
  // Rows padded with zeros, bottom row first.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1078, bytes.end()),
            (std::vector<uint8_t>{0, 1, 2, 3, 4, 0, 0, 0, 10, 11, 12, 13, 14, 0, 0, 0}));

  // Needs ImageMagick's identify on the path; a failed command ends the test here, before its
  // output is read.
  ASSERT_EQ(std::system("identify -format '%w %h %z %[colorspace]' OUT.BMP > identify.txt 2>&1"), 0);
  std::vector<uint8_t> said = ReadFileBytes("identify.txt");
  EXPECT_EQ(std::string(said.begin(), said.end()).substr(0, 7), "5 2 8 s");
}

TEST_F(BmpHeaderTest, ShortHeadersAreADiskReadError) {
  // One byte short of the 54 that the two headers take.
  WriteFileBytes("SHORT.BMP", std::vector<uint8_t>(53, 0));
  ByteFile file = ByteFile::OpenRead("SHORT.BMP");
  BitmapHeader header;
  ProgramStop stop = StopOf([&] { ReadBitmapHeaders(file, header); });
  EXPECT_EQ(stop.Code, 100);
}
