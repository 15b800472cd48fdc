// The pixel row reader: one stored row of an 8-bit file into RowBuffer per call.
// Uncompressed rows are biWidth bytes and their pad; RLE8 rows go through the
// decoder of Rle8.h, whose owed rows stay with the source they come from.
#include <algorithm>
#include <cstring>

#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "bmp/Rle8.h"
#include "pc/RunError.h"

StoredRowCount CountStoredRows(const ByteFile& file, const BitmapHeader& header) {
  const int64_t width = header.Info.biWidth, padded = PaddedRowSize(header.Info.biWidth);
  const int64_t left = file.Size() - std::max<int64_t>(header.File.bfOffBits, 0);
  if (width <= 0 || left < width) return {0, left > 0};
  const int64_t whole = (left - width) / padded + 1;
  return {whole, left > whole * padded};
}

bool OnlyPartialRowLeft(const ByteFile& file, const BitmapInfoHeader& info) {
  if (CompressionOf(info) != CompressionNone) return false;
  const int64_t left = file.Size() - file.Position();
  return left > 0 && left < info.biWidth;
}

static void ReadUncompressedRow(ByteFile& file, int32_t width) {
  file.Read(RowBuffer, static_cast<size_t>(width));
  // The pad is skipped, not read: a last row without its pad still ends the file.
  file.Seek(file.Position() + (PaddedRowSize(width) - width));
}

void ReadPixelRow(RowSource& source, BitmapInfoHeader info) {
  CheckPictureHeader(BitmapHeader{{}, info}, PictureUse::Read, source.Name());
  const int16_t compression = CompressionOf(info);
  if (compression == CompressionNone)
    ReadUncompressedRow(source.File, info.biWidth);
  else if (compression == CompressionRle8)
    DecodeRle8Row(source, info.biWidth);
  else
    QuietExit();
}
