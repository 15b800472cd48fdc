/*
 * Moves headers, palettes and pixel rows between an open BMP file and the program's shared tables.
 * Apart from the palette writer, the routines work at the file's current position, so calls must
 * follow the file's order.
 */
#include "bmp/BmpFile.h"

#include <cstdio>

#include "shared/Globals.h"

void SetHeaderDefaults() {
  // Copied before the next line overwrites all of ImageHeader.
  const BitmapHeader sizes = ImageHeader;
  ImageHeader = HeaderDefaults;
  ImageHeader.File.bfSize = sizes.File.bfSize;
  ImageHeader.Info.biWidth = sizes.Info.biWidth;
  ImageHeader.Info.biHeight = sizes.Info.biHeight;
  ImageHeader.Info.biSizeImage = sizes.Info.biSizeImage;
}

void SetImageSize(int32_t width, int32_t height) { SizeHeader(ImageHeader, width, height); }

void ReadBitmapHeaders(ByteFile& file, BitmapHeader& header) {
  uint8_t bytes[BitmapHeadersSize];
  file.Read(bytes, sizeof bytes);
  DecodeBitmapHeaders(bytes, header);
}

static char PaletteSource[64];

void ReadFilePalette(ByteFile& file, int count) {
  // Room for 256 entries: count must be 0..256.
  uint8_t bytes[256 * 4];
  file.Read(bytes, static_cast<size_t>(count) * 4);
  for (int i = 0; i < count; ++i)
    FilePalette[i] = RgbQuad{bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
  // Names beyond 63 characters are cut.
  std::snprintf(PaletteSource, sizeof PaletteSource, "%s", file.Name().c_str());
}

const char* FilePaletteSource() { return PaletteSource; }

void WriteBitmapHeaders(ByteFile& file, const BitmapHeader& header) {
  uint8_t bytes[BitmapHeadersSize];
  EncodeBitmapHeaders(header, bytes);
  file.Write(bytes, sizeof bytes);
}

void WritePixelRow(ByteFile& file, int width) {
  static const uint8_t Pad[3] = {0, 0, 0};
  file.Write(RowBuffer, static_cast<size_t>(width));
  // The pad is 0 to 3 bytes: width 5 takes 3, width 8 none.
  file.Write(Pad, static_cast<size_t>(PaddedRowSize(width) - width));
}

void WritePaletteBlock(ByteFile& file, int count) {
  uint8_t bytes[256 * 4];
  for (int i = 0; i < count; ++i) {
    bytes[4 * i] = WorkingPalette[i].Blue;
    bytes[4 * i + 1] = WorkingPalette[i].Green;
    bytes[4 * i + 2] = WorkingPalette[i].Red;
    bytes[4 * i + 3] = 0;
  }
  // Seeking makes the block independent of what was written before; the position ends just after
  // it.
  file.Seek(BitmapHeadersSize);
  file.Write(bytes, static_cast<size_t>(count) * 4);
}
