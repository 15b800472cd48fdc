/*
 * Converts the two BMP headers between their 54 little-endian bytes and a BitmapHeader, and works
 * out row and file sizes. Both directions go through byte helpers at fixed offsets, so the
 * machine's byte order and struct padding play no part. No value is tested here.
 */
#include "bmp/BmpFields.h"

static uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Widened to unsigned first, since a top byte of 0x80 or more shifted by 24 would not fit a signed
// int; FF FF FF FF comes back as -1.
static int32_t Get32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
static void Put16(uint8_t* p, uint16_t v) { p[0] = v & 0xFF, p[1] = v >> 8; }
static void Put32(uint8_t* p, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF, p[2] = (v >> 16) & 0xFF, p[3] = v >> 24;
}

void DecodeBitmapHeaders(const uint8_t b[BitmapHeadersSize], BitmapHeader& h) {
  h.File.bfType = Get16(b + 0);
  h.File.bfSize = Get32(b + 2);
  h.File.bfReserved1 = Get16(b + 6);
  h.File.bfReserved2 = Get16(b + 8);
  h.File.bfOffBits = Get32(b + 10);
  h.Info.biSize = Get32(b + 14);
  h.Info.biWidth = Get32(b + 18);
  h.Info.biHeight = Get32(b + 22);
  h.Info.biPlanes = Get16(b + 26);
  h.Info.biBitCount = Get16(b + 28);
  h.Info.biCompression = Get32(b + 30);
  h.Info.biSizeImage = Get32(b + 34);
  h.Info.biXPelsPerMeter = Get32(b + 38);
  h.Info.biYPelsPerMeter = Get32(b + 42);
  h.Info.biClrUsed = Get32(b + 46);
  h.Info.biClrImportant = Get32(b + 50);
}

// The offsets must stay those of DecodeBitmapHeaders, or a header read and written back changes.
void EncodeBitmapHeaders(const BitmapHeader& h, uint8_t b[BitmapHeadersSize]) {
  Put16(b + 0, h.File.bfType);
  Put32(b + 2, h.File.bfSize);
  Put16(b + 6, h.File.bfReserved1);
  Put16(b + 8, h.File.bfReserved2);
  Put32(b + 10, h.File.bfOffBits);
  Put32(b + 14, h.Info.biSize);
  Put32(b + 18, h.Info.biWidth);
  Put32(b + 22, h.Info.biHeight);
  Put16(b + 26, h.Info.biPlanes);
  Put16(b + 28, h.Info.biBitCount);
  Put32(b + 30, h.Info.biCompression);
  Put32(b + 34, h.Info.biSizeImage);
  Put32(b + 38, h.Info.biXPelsPerMeter);
  Put32(b + 42, h.Info.biYPelsPerMeter);
  Put32(b + 46, h.Info.biClrUsed);
  Put32(b + 50, h.Info.biClrImportant);
}

// Rounded up also below zero (a report shows sizes of any header), in 64 bits so
// that the sum cannot overflow on the way.
static int64_t PaddedWidth(int64_t width) { return (width + 3) & ~int64_t{3}; }

int32_t PaddedRowSize(int32_t width) { return static_cast<int32_t>(PaddedWidth(width)); }

// bfOffBits must be set before the call, as bfSize is built on it: 1078 + 24 = 1102.
void SizeHeader(BitmapHeader& header, int32_t width, int32_t height, int32_t imageSize) {
  header.Info.biWidth = width;
  header.Info.biHeight = height;
  header.Info.biSizeImage = imageSize;
  header.File.bfSize = header.File.bfOffBits + imageSize;
}

// 5 x 3 pixels take 8 * 3 = 24 bytes; the product is an int32_t and must fit one.
void SizeHeader(BitmapHeader& header, int32_t width, int32_t height) {
  SizeHeader(header, width, height, PaddedRowSize(width) * height);
}

// A negative biHeight gives a negative size: 5 x -3 gives -24.
int64_t UncompressedImageSize(const BitmapInfoHeader& info) { return PaddedWidth(info.biWidth) * info.biHeight; }
