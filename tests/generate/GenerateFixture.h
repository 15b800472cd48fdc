// What the generator tests share: the screen as a copy, and pixels and palettes
// read out of a written BMP.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bmp/BmpFile.h"
#include "frontends/headless/Headless.h"
#include "pc/GraphicsKernel.h"
#include "shared/Globals.h"
#include "support/TestSupport.h"

using Screen = std::vector<uint8_t>;  // the open mode's pixels, row by row from the top

inline Screen ScreenCopy() {
  return Screen(Graphics.Pixels, Graphics.Pixels + static_cast<size_t>(Graphics.Width) * Graphics.Height);
}

// The headers at the start of a file, decoded field by field.
inline BitmapHeader FileHeader(const std::vector<uint8_t>& file) {
  BitmapHeader header{};
  if (file.size() >= BitmapHeadersSize) DecodeBitmapHeaders(file.data(), header);
  return header;
}

// Pixel (x, y) of an uncompressed 8-bit file, y = 0 the top row, stored last.
inline int FilePixel(const std::vector<uint8_t>& file, int width, int height, int x, int y) {
  const size_t stored = static_cast<size_t>(height - 1 - y);
  return file.at(GeneratedOffBits + stored * static_cast<size_t>(PaddedRowSize(width)) + static_cast<size_t>(x));
}

// Palette block entry k of a file as (red, green, blue).
inline std::array<int, 3> FileColor(const std::vector<uint8_t>& file, int k) {
  const size_t at = BitmapHeadersSize + 4 * static_cast<size_t>(k);
  return {file.at(at + 2), file.at(at + 1), file.at(at)};
}
inline std::array<int, 3> WorkingColor(int k) {
  return {WorkingPalette[k].Red, WorkingPalette[k].Green, WorkingPalette[k].Blue};
}
inline std::array<int, 3> DisplayColor(int k) {
  return {Graphics.Palette[k][0], Graphics.Palette[k][1], Graphics.Palette[k][2]};
}

// The file's palette block is the random palette left in WorkingPalette and the
// display, its reserved bytes 0.
inline void ExpectPaletteBlockIsWorkingPalette(const std::vector<uint8_t>& file) {
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(FileColor(file, k), WorkingColor(k)) << "palette entry " << k;
    EXPECT_EQ(DisplayColor(k), WorkingColor(k)) << "display register " << k;
    EXPECT_EQ(file.at(BitmapHeadersSize + 4 * static_cast<size_t>(k) + 3), 0) << "reserved byte " << k;
  }
}

// ImageMagick's reading of a file, top row first, is each pixel's palette colour.
inline void ExpectImageMagickReads(const std::string& name, const std::vector<uint8_t>& file) {
  const BitmapHeader header = FileHeader(file);
  const int width = header.Info.biWidth, height = header.Info.biHeight;
  std::string rgb;
  ASSERT_TRUE(RunCommand("convert " + name + " -depth 8 rgb:-", rgb)) << name;
  std::string expected;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int channel : FileColor(file, FilePixel(file, width, height, x, y))) expected += static_cast<char>(channel);
  EXPECT_TRUE(rgb == expected) << name << ": ImageMagick reads other colours";
}

