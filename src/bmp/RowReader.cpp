// The pixel row reader: one stored row of an 8-bit file into RowBuffer per call.
//
// Uncompressed rows are biWidth bytes and their pad; RLE8 rows are decoded pair
// by pair with the one RlePair the whole program shares, so a row's closing pair
// is consumed by that row and a call at the end of the file decodes the pair
// kept from the call before.
//
// The RLE8 delta escape (0, 2, dx, dy) moves the position right and up. Every
// pixel it passes over takes index 0. A move up ends the current row there; the
// rows it passes over completely are handed out as rows of 0 by the next calls
// on that file, without reading, and the row it lands in starts with zeros up
// to its column. That pending state belongs to one file at one position: a call
// on the other file of a pair being read alternately leaves it alone, a file
// moved elsewhere (a pattern rewound to its pixel data) finds none, and
// ResetRowReader forgets it, as every reading operation does before its first row.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/Globals.h"
#include "bmp/BmpFile.h"
#include "pc/RunError.h"

constexpr int16_t Uncompressed = 0;
constexpr int16_t Rle8 = 1;
constexpr uint8_t RleEndOfLine = 0;
constexpr uint8_t RleEndOfBitmap = 1;
constexpr uint8_t RleDelta = 2;
constexpr int MaxUncompressedWidth = RowBufferSize;

// Rows an upward delta left to hand out: at most one per file being read at once.
struct PendingDelta {
  const ByteFile* File;
  int64_t Position;  // where the file stood after the delta
  int ZeroRows;      // whole rows of 0 still to hand out
  int Column;        // where the row after them resumes; pixels before it are 0
};
constexpr int PendingSlots = 2;  // the engine reads a pattern and a depth map side by side
static PendingDelta Pending[PendingSlots];

void ResetRowReader() {
  for (PendingDelta& slot : Pending) slot = PendingDelta{};
}

void CheckRowLayout(const BitmapInfoHeader& info, std::string_view name) {
  if (info.biCompression < INT16_MIN || info.biCompression > INT16_MAX)
    Refuse(std::string(name) + ": compression " + std::to_string(info.biCompression) +
           " is not a value this program reads.");
  if (info.biCompression != Uncompressed) return;
  if (info.biWidth < 0)
    Refuse(std::string(name) + ": a width of " + std::to_string(info.biWidth) + " pixels is not a picture width.");
  if (info.biWidth > MaxUncompressedWidth)
    Refuse(std::string(name) + ": rows " + std::to_string(info.biWidth) +
           " pixels wide do not fit the 2048-pixel row.");
}

[[noreturn]] static void RefuseLongRow(const ByteFile& file) {
  Refuse(file.Name() + ": an RLE8 row decodes to more than 2048 pixels.");
}

// Pixels start..end-1 of the row take index 0; positions past the row buffer are refused.
static void ZeroPixels(const ByteFile& file, int start, int end) {
  if (end > RowBufferSize) RefuseLongRow(file);
  if (end > start) std::memset(RowBuffer + start, 0, static_cast<size_t>(end - start));
}

// The part of a row that RowBuffer holds: 0..min(biWidth, 2048).
static int HeldWidth(int32_t width) { return std::clamp<int32_t>(width, 0, RowBufferSize); }

// The slot of this file; a free slot when file is null.
static PendingDelta* FindPending(const ByteFile* file) {
  for (PendingDelta& slot : Pending)
    if (slot.File == file) return &slot;
  return nullptr;
}

static void ReadUncompressedRow(ByteFile& file, int32_t width) {
  file.Read(RowBuffer, static_cast<size_t>(width));
  // The pad is skipped, not read: a last row without its pad still ends the file.
  file.Seek(file.Position() + (PaddedRowSize(width) - width));
}

static void ReadRlePair(ByteFile& file) {
  RlePair.Count = file.ReadByte();
  RlePair.Value = file.ReadByte();
}

static void StoreEncodedRun(const ByteFile& file, int& n) {
  if (RlePair.Count > RowBufferSize - n) RefuseLongRow(file);
  std::memset(RowBuffer + n, RlePair.Value, RlePair.Count);
  n += RlePair.Count;
}

static void StoreAbsoluteRun(ByteFile& file, int& n) {
  int length = RlePair.Value;
  if (length > RowBufferSize - n) RefuseLongRow(file);
  file.Read(RowBuffer + n, static_cast<size_t>(length));
  n += length;
  if (length % 2 == 1) (void)file.ReadByte();  // runs end on an even byte count
}

// Returns true when the move goes up, which ends this row.
static bool ApplyDelta(ByteFile& file, int32_t width, int& n) {
  int right = file.ReadByte();
  int up = file.ReadByte();
  if (up == 0) {
    ZeroPixels(file, n, n + right);
    n += right;
    return false;
  }
  if (n + right > RowBufferSize) RefuseLongRow(file);
  ZeroPixels(file, n, std::max(n, HeldWidth(width)));
  PendingDelta* slot = FindPending(&file);
  if (!slot) slot = FindPending(nullptr);
  if (!slot) slot = &Pending[0];  // a third file at once: the first slot gives way
  *slot = PendingDelta{&file, file.Position(), up - 1, n + right};
  return true;
}

// A row this file's last delta left owed, if any: true when it was handed out whole.
static bool HandOutPending(const ByteFile& file, int32_t width, int& n) {
  PendingDelta* slot = FindPending(&file);
  if (!slot) return false;
  if (slot->Position != file.Position()) {
    *slot = PendingDelta{};  // the file has moved on: the owed rows belong to a row order left behind
    return false;
  }
  if (slot->ZeroRows > 0) {
    ZeroPixels(file, 0, HeldWidth(width));
    if (--slot->ZeroRows == 0 && slot->Column == 0) *slot = PendingDelta{};
    return true;
  }
  ZeroPixels(file, 0, slot->Column);
  n = slot->Column;
  *slot = PendingDelta{};
  return false;
}

// Decodes RlePair into the row; true when a delta moved up and so ended the row.
static bool DecodeRlePair(ByteFile& file, int32_t width, int& n) {
  if (RlePair.Count > 0) {
    StoreEncodedRun(file, n);
  } else if (RlePair.Value == RleDelta) {
    return ApplyDelta(file, width, n);
  } else if (RlePair.Value > RleDelta) {
    StoreAbsoluteRun(file, n);
  }
  return false;  // end of line or end of bitmap: nothing stored
}

static bool EndsRow(uint8_t count, uint8_t value) {
  return count == 0 && (value == RleEndOfLine || value == RleEndOfBitmap);
}

static void ReadRle8Row(ByteFile& file, int32_t width) {
  int n = 0;
  if (HandOutPending(file, width, n)) return;
  if (!file.AtEnd()) ReadRlePair(file);
  for (;;) {
    if (DecodeRlePair(file, width, n)) return;
    if (!file.AtEnd()) ReadRlePair(file);
    if (file.AtEnd() || EndsRow(RlePair.Count, RlePair.Value) || n == width) return;
  }
}

void ReadPixelRow(ByteFile& file, BitmapInfoHeader info) {
  CheckRowLayout(info, file.Name());
  auto compression = static_cast<int16_t>(info.biCompression);
  if (compression == Uncompressed)
    ReadUncompressedRow(file, info.biWidth);
  else if (compression == Rle8)
    ReadRle8Row(file, info.biWidth);
  else
    QuietExit();
}
