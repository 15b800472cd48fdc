// What each use of a picture accepts from its header, in one table, and the one
// routine that checks a header against it. Every bound of the data model on a
// header is tested here, where the header enters: before a screen is asked for,
// a file created or a row read. A header outside its use's limits is refused,
// naming the file, with everything left as it was.
#pragma once
#include <cstdint>
#include <string_view>

#include "shared/BitmapHeader.h"

// One bound a header may break; each has its own refusal.
enum class Limit {
  NoOtherFormat,      // not a PNG, JPEG, GIF or WebP picture, known by its first bytes
  PaletteBits,        // at most 8 bits a pixel: the palette tables hold 256 entries
  EightBits,          // exactly 8: a height or a pattern colour is one byte a pixel
  RowWidth,           // rows of 0..2048 pixels: what RowBuffer holds
  UncompressedWidth,  // the same where rows are stored uncompressed; RLE8 rows are checked as they decode
  Compression16,      // a compression the row reader's 16 bits can take
  KnownCompression,   // none or RLE8
  ScreenRows,         // a height the screen's 16-bit row counter can count
  BottomUp,           // no negative height: rows stored top row first are not handled
  RowCount,           // at most 32767 rows: the engine's 16-bit row counter
  OutputSize,         // a stereogram of the map's size whose bfSize still fits 32 bits
};

enum class PictureUse {
  Read,         // any row through the row reader
  Shown,        // drawn on the graphics screen
  DepthMap,     // the engine's depth map
  Pattern,      // the engine's pattern tile
  PatternRows,  // the pattern's rows as the engine repeats them, checked with the open file
  Reported,     // the file information report: every header is shown as it stands
};

constexpr int MaxBitCount = 8;
constexpr int MaxRowCount = 32767;

// 2^biBitCount; a bit count above 8 is refused.
int PaletteEntryCount(const BitmapHeader& header);

bool HeaderWithin(Limit limit, const BitmapHeader& header);
// Refuses a header beyond the limit, naming the file.
void CheckLimit(Limit limit, const BitmapHeader& header, std::string_view name);
// Refuses a header beyond any of its use's limits, in the order the table gives.
void CheckPictureHeader(const BitmapHeader& header, PictureUse use, std::string_view name);

// Where the pixel rows of a file written with this header's palette begin: at
// bfOffBits, or at the end of the palette block where that lies further on.
int32_t OffBitsAfterPalette(const BitmapHeader& header);
