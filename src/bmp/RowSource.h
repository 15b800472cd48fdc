// An open picture file as the row reader reads it: the file itself, and the
// rows an RLE8 delta that moved up still owes from it. The owed rows are the
// decoder's state, kept with the one file they come from and ending with it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "pc/ByteFile.h"

// Rows the decoder still owes from a source, valid only while the source stands
// at Position (a delta that moved up hands them out on the next calls).
struct OwedRows {
  int64_t Position = -1;
  int ZeroRows = 0;  // whole rows of 0 still to hand out
  int Column = 0;    // where the row after them resumes; pixels before it are 0
};

struct RowSource {
  explicit RowSource(ByteFile file) : File(std::move(file)) {}

  ByteFile File;
  OwedRows Owed;

  // What the RLE8 decoder reads through.
  uint8_t ReadByte() { return File.ReadByte(); }
  void Read(uint8_t* destination, size_t count) { File.Read(destination, count); }
  bool AtEnd() const { return File.AtEnd(); }
  int64_t Position() const { return File.Position(); }
  const std::string& Name() const { return File.Name(); }
};
