// The two BMP headers as records, field by field, the way every reader and
// writer of the program holds them. The byte layout on disk is bmp/'s business.
#pragma once
#include <cstdint>

struct BitmapFileHeader {
  uint16_t bfType;
  int32_t bfSize;
  uint16_t bfReserved1;
  uint16_t bfReserved2;
  int32_t bfOffBits;
};

struct BitmapInfoHeader {
  int32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  int32_t biCompression;
  int32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  int32_t biClrUsed;
  int32_t biClrImportant;
};

struct BitmapHeader {
  BitmapFileHeader File;
  BitmapInfoHeader Info;
};

constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;
constexpr int BitmapHeadersSize = FileHeaderSize + InfoHeaderSize;
constexpr uint16_t BitmapSignature = 19778;  // "BM"
constexpr int GeneratedOffBits = 1078;
