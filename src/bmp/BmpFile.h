// BMP files as this program reads and writes them.
//
// A file is a 14-byte file header, a 40-byte info header, a palette block at
// offset 54 of 2^biBitCount entries (blue, green, red, reserved) and pixel rows
// from bfOffBits, bottom row first, one byte per pixel, either uncompressed (rows
// padded to four bytes) or RLE8. All numbers are little-endian; every field is
// read and written by its offset, never by laying a struct over the bytes.
// Nothing in the headers is tested when they are read: a wrong signature or an
// odd biSize is taken as it stands. Values the tables cannot hold (more than 256
// palette entries) are refused where they are used.
#pragma once
#include <cstdint>

#include "bmp/BmpFields.h"
#include "bmp/PictureLimits.h"
#include "bmp/RowSource.h"
#include "pc/ByteFile.h"
#include "shared/BitmapHeader.h"

// ImageHeader takes the fields of HeaderDefaults but its four sizes, which stay
// as they were for the caller to set.
void SetHeaderDefaults();
// ImageHeader's four sizes for an uncompressed width x height picture.
void SetImageSize(int32_t width, int32_t height);
void ReadBitmapHeaders(ByteFile& file, BitmapHeader& header);
void ReadFilePalette(ByteFile& file, int count);
// The name of the file whose palette block FilePalette last took ("" before any).
const char* FilePaletteSource();
void WriteBitmapHeaders(ByteFile& file, const BitmapHeader& header);
void WritePixelRow(ByteFile& file, int width);
void WritePaletteBlock(ByteFile& file, int count);

// The next stored row of an 8-bit file into RowBuffer, uncompressed or RLE8.
void ReadPixelRow(RowSource& source, BitmapInfoHeader info);

// Uncompressed rows as they stand in the file from bfOffBits: how many are whole
// (the last one may lack its pad), and whether bytes too few for a row follow
// them. Some writers pad their files so; a file cut short ends the same way.
struct StoredRowCount {
  int64_t Whole;
  bool PartialAfter;
};
StoredRowCount CountStoredRows(const ByteFile& file, const BitmapHeader& header);
// True where an uncompressed file holds some bytes but fewer than a row.
bool OnlyPartialRowLeft(const ByteFile& file, const BitmapInfoHeader& info);
