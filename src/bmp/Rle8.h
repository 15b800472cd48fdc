// The RLE8 row decoder, a routine over bytes: the row reader runs it on an open
// file, tests and fuzzers on bytes in memory.
//
// Rows are decoded pair by pair with the one RlePair the whole program shares,
// so a row's closing pair is consumed by that row and a call at the end of the
// data decodes the pair kept from the call before.
//
// The delta escape (0, 2, dx, dy) moves the position right and up. Every pixel
// it passes over takes index 0. A move up ends the current row there; the rows
// it passes over completely are handed out as rows of 0 by the next calls on
// the same bytes, without reading, and the row it lands in starts with zeros up
// to its column. Those owed rows belong to the source at one position: a source
// moved elsewhere (a pattern rewound to its pixel data) owes none.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bmp/RowSource.h"
#include "pc/RunError.h"
#include "shared/Globals.h"

namespace rle8 {

constexpr uint8_t EndOfLine = 0;
constexpr uint8_t EndOfBitmap = 1;
constexpr uint8_t Delta = 2;

[[noreturn]] inline void RefuseLongRow(const std::string& name) {
  Refuse(name + ": an RLE8 row decodes to more than 2048 pixels.");
}

// The part of a row that RowBuffer holds: 0..min(width, 2048).
inline int HeldWidth(int32_t width) { return std::clamp<int32_t>(width, 0, RowBufferSize); }

// Pixels start..end-1 of the row take index 0; positions past the row buffer are refused.
template <class Source>
void ZeroPixels(const Source& in, int start, int end) {
  if (end > RowBufferSize) RefuseLongRow(in.Name());
  if (end > start) std::memset(RowBuffer + start, 0, static_cast<size_t>(end - start));
}

template <class Source>
void ReadPair(Source& in) {
  RlePair.Count = in.ReadByte();
  RlePair.Value = in.ReadByte();
}

template <class Source>
void StoreEncodedRun(const Source& in, int& n) {
  if (RlePair.Count > RowBufferSize - n) RefuseLongRow(in.Name());
  std::memset(RowBuffer + n, RlePair.Value, RlePair.Count);
  n += RlePair.Count;
}

template <class Source>
void StoreAbsoluteRun(Source& in, int& n) {
  int length = RlePair.Value;
  if (length > RowBufferSize - n) RefuseLongRow(in.Name());
  in.Read(RowBuffer + n, static_cast<size_t>(length));
  n += length;
  if (length % 2 == 1) (void)in.ReadByte();  // runs end on an even byte count
}

// Returns true when the move goes up, which ends this row.
template <class Source>
bool ApplyDelta(Source& in, int32_t width, int& n) {
  int right = in.ReadByte();
  int up = in.ReadByte();
  if (up == 0) {
    ZeroPixels(in, n, n + right);
    n += right;
    return false;
  }
  if (n + right > RowBufferSize) RefuseLongRow(in.Name());
  ZeroPixels(in, n, std::max(n, HeldWidth(width)));
  in.Owed = OwedRows{in.Position(), up - 1, n + right};
  return true;
}

// A row the source's last delta left owed, if any: true when it was handed out whole.
template <class Source>
bool HandOutOwed(Source& in, int32_t width, int& n) {
  OwedRows& owed = in.Owed;
  if (owed.Position != in.Position()) {
    owed = OwedRows{};  // the source has moved on: the owed rows belong to a row order left behind
    return false;
  }
  if (owed.ZeroRows > 0) {
    ZeroPixels(in, 0, HeldWidth(width));
    if (--owed.ZeroRows == 0 && owed.Column == 0) owed = OwedRows{};
    return true;
  }
  ZeroPixels(in, 0, owed.Column);
  n = owed.Column;
  owed = OwedRows{};
  return false;
}

// Decodes RlePair into the row; true when a delta moved up and so ended the row.
template <class Source>
bool DecodePair(Source& in, int32_t width, int& n) {
  if (RlePair.Count > 0) {
    StoreEncodedRun(in, n);
  } else if (RlePair.Value == Delta) {
    return ApplyDelta(in, width, n);
  } else if (RlePair.Value > Delta) {
    StoreAbsoluteRun(in, n);
  }
  return false;  // end of line or end of bitmap: nothing stored
}

inline bool EndsRow(uint8_t count, uint8_t value) {
  return count == 0 && (value == EndOfLine || value == EndOfBitmap);
}

}  // namespace rle8

// One stored RLE8 row into RowBuffer. Source gives ReadByte, Read (exactly n
// bytes or run-time error 100), AtEnd, Position, Name and an Owed record.
template <class Source>
void DecodeRle8Row(Source& in, int32_t width) {
  int n = 0;
  if (in.Owed.Position >= 0 && rle8::HandOutOwed(in, width, n)) return;
  if (!in.AtEnd()) rle8::ReadPair(in);
  for (;;) {
    if (rle8::DecodePair(in, width, n)) return;
    if (!in.AtEnd()) rle8::ReadPair(in);
    if (in.AtEnd() || rle8::EndsRow(RlePair.Count, RlePair.Value) || n == width) return;
  }
}

// Bytes in memory as a source for the decoder.
struct Rle8Bytes {
  std::vector<uint8_t> Data;
  int64_t Pos = 0;
  OwedRows Owed;
  std::string Label = "RLE8 data";

  uint8_t ReadByte() {
    if (AtEnd()) RunError(100, Label + ": read past the end");
    return Data[static_cast<size_t>(Pos++)];
  }
  void Read(uint8_t* destination, size_t count) {
    if (static_cast<int64_t>(count) > static_cast<int64_t>(Data.size()) - Pos) RunError(100, Label + ": read past the end");
    std::memcpy(destination, Data.data() + Pos, count);
    Pos += static_cast<int64_t>(count);
  }
  bool AtEnd() const { return Pos >= static_cast<int64_t>(Data.size()); }
  int64_t Position() const { return Pos; }
  const std::string& Name() const { return Label; }
};
