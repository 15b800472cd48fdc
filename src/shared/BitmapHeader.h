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

// biCompression as the row reader takes it (its low 16 bits, signed), and the
// two values it decodes; any other ends the program quietly at the first row.
constexpr int16_t CompressionNone = 0;
constexpr int16_t CompressionRle8 = 1;
constexpr int16_t CompressionOf(const BitmapInfoHeader& info) { return static_cast<int16_t>(info.biCompression); }

// The header of every file the program generates: 8 bits a pixel, uncompressed,
// the whole 256-entry palette block right after the headers. bfSize, biWidth,
// biHeight and biSizeImage are each writer's own and 0 here.
constexpr BitmapHeader HeaderDefaults = {
    {.bfType = BitmapSignature, .bfSize = 0, .bfReserved1 = 0, .bfReserved2 = 0, .bfOffBits = GeneratedOffBits},
    {.biSize = InfoHeaderSize, .biWidth = 0, .biHeight = 0, .biPlanes = 1, .biBitCount = 8,
     .biCompression = CompressionNone, .biSizeImage = 0, .biXPelsPerMeter = 0, .biYPelsPerMeter = 0,
     .biClrUsed = 256, .biClrImportant = 0}};
