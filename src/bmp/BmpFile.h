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

#include "bmp/RowSource.h"
#include "pc/Files.h"
#include "shared/BitmapHeader.h"


void DecodeBitmapHeaders(const uint8_t bytes[BitmapHeadersSize], BitmapHeader& header);
void EncodeBitmapHeaders(const BitmapHeader& header, uint8_t bytes[BitmapHeadersSize]);

int32_t PaddedRowSize(int32_t width);
// PaddedRowSize(biWidth) x biHeight, in 64 bits so that a size beyond 32 bits shows.
int64_t UncompressedImageSize(const BitmapInfoHeader& info);
// 2^biBitCount; a bit count above 8 is refused.
int PaletteEntryCount(const BitmapHeader& header);
void SetHeaderDefaults();  // ImageHeader as a generated 8-bit uncompressed file
void ReadBitmapHeaders(ByteFile& file, BitmapHeader& header);
void ReadFilePalette(ByteFile& file, int count);
void WriteBitmapHeaders(ByteFile& file, const BitmapHeader& header);
void WritePixelRow(ByteFile& file, int width);
void WritePaletteBlock(ByteFile& file, int count);

// The next stored row of an 8-bit file into RowBuffer, uncompressed or RLE8.
void ReadPixelRow(RowSource& source, BitmapInfoHeader info);
// The data model's limits on a header, tested here and nowhere else: at most 8
// bits a pixel (the 256-entry tables), rows of 0..2048 pixels (RowBuffer), a
// compression that fits 16 bits. The Check routines refuse, naming the file.
bool BitCountFits(const BitmapInfoHeader& info);
bool WidthFits(const BitmapInfoHeader& info);
bool CompressionFits(const BitmapInfoHeader& info);
// Uncompressed (0) or RLE8 (1), taken as 16 bits as the row reader takes it: the
// two it decodes; any other ends the program quietly at the first row.
bool CompressionKnown(const BitmapInfoHeader& info);
void CheckBitCount(const BitmapInfoHeader& info, std::string_view name);
void CheckWidth(const BitmapInfoHeader& info, std::string_view name);
void CheckCompression(const BitmapInfoHeader& info, std::string_view name);
// What ReadPixelRow would refuse from the header alone (a compression beyond 16
// bits, an uncompressed width outside 0..2048), so that a caller can refuse
// before it opens graphics or creates a file.
void CheckRowLayout(const BitmapInfoHeader& info, std::string_view name);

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
