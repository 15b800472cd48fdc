#include "engine/RequestChecks.h"
#include "pc/FileNames.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "bmp/Rle8.h"
#include "shared/Globals.h"
#include "pc/RunError.h"

// --- Requests the engine cannot hold are refused before any file is touched ---

static void CheckRepeat() {
  const int repeat = Settings.RepeatScale;
  if (repeat < 1 || repeat > MaxRepeat)
    Refuse("a Repeat Scale of " + std::to_string(repeat) + " is outside 1.." + std::to_string(MaxRepeat) + ".");
}

static void CheckOutputName(const char* inputName, const char* patternName, const char* outputName) {
  const std::string output = outputName;
  if (SameFile(outputName, inputName))
    Refuse(output + " is the depth map itself; choose another output name.");
  if (SameFile(outputName, patternName))
    Refuse(output + " is the pattern itself; choose another output name.");
  if (SameFile(outputName, Settings.ColorMapName))
    Refuse(output + " is the colour map " + Settings.ColorMapName + "; choose another output name.");
}

void CheckRequest(const char* inputName, const char* patternName, const char* outputName) {
  BitmapHeader depth;
  {
    ByteFile file = ByteFile::OpenRead(inputName);
    ReadBitmapHeaders(file, depth);
    file.Close();
  }
  CheckPictureHeader(depth, PictureUse::DepthMap, inputName);
  CheckRepeat();
  CheckOutputName(inputName, patternName, outputName);
}

// --- What the rows need from the files, checked before the output exists ---

static bool Uncompressed(const BitmapHeader& header) { return CompressionOf(header.Info) == CompressionNone; }

// RLE8 data has to start inside the file: from past its end every row would be
// made of whatever pair the reader last decoded, from any file.
static void CheckDataOffset(const ByteFile& file, const BitmapHeader& header, int rows) {
  const int32_t offBits = header.File.bfOffBits;
  if (offBits >= 0 && (offBits < file.Size() || rows == 0 || Uncompressed(header))) return;
  Refuse(file.Name() + ": its pixel data would start at offset " + std::to_string(offBits) +
         ", outside the file's " + std::to_string(file.Size()) + " bytes.");
}

// The depth map is read row by row, H rows: all of them must be there.
static void CheckDepthRows(const ByteFile& file, const BitmapHeader& header) {
  if (!Uncompressed(header) || header.Info.biWidth == 0) return;
  if (CountStoredRows(file, header).Whole < header.Info.biHeight)
    RunError(ErrorDiskRead, file.Name() + ": the file ends before its " + std::to_string(header.Info.biHeight) +
                                " rows do");
}

// The pattern's rows repeat, so the engine reads as many of them as the file
// holds whole, up to H; bytes after its biHeight rows that make no whole row are
// passed over like the end of the file. A row cut short among the rows it reads
// is the read past the end the file would give.
static void CheckPatternData(const ByteFile& file, const BitmapHeader& header, int rows) {
  CheckPictureHeader(header, PictureUse::PatternRows, file.Name());
  CheckDataOffset(file, header, rows);
  if (!Uncompressed(header) || header.Info.biWidth == 0 || rows == 0) return;
  const StoredRowCount stored = CountStoredRows(file, header);
  const bool cutShort = stored.PartialAfter && stored.Whole < header.Info.biHeight && stored.Whole < rows;
  if (stored.Whole == 0 || cutShort)
    RunError(ErrorDiskRead, file.Name() + ": the file ends inside row " + std::to_string(stored.Whole + 1));
}

struct PatternDataEnds {};  // the check's own end: the pattern's bytes ran out before its rows did

// The pattern's bytes as the check decodes them: a read past the file's end ends
// the check, where the engine reading that row stops with the reader's error.
struct CheckedPattern {
  ByteFile File;
  OwedRows Owed;

  uint8_t ReadByte() {
    if (File.AtEnd()) throw PatternDataEnds{};
    return File.ReadByte();
  }
  void Read(uint8_t* destination, size_t count) {
    if (static_cast<int64_t>(count) > File.Size() - File.Position()) throw PatternDataEnds{};
    File.Read(destination, count);
  }
  bool AtEnd() const { return File.AtEnd(); }
  int64_t Position() const { return File.Position(); }
  const std::string& Name() const { return File.Name(); }
};

// An RLE8 pattern is decoded before the output exists, as far as the engine will
// read it (H rows at most; after its end it only repeats), so that a row too long
// for the row buffer is refused while every file is still as it was. A file that
// ends inside a run is not refused: the engine meets that when it reads the row,
// with the reader's error. The rows read leave no trace: the row buffer and the
// RLE pair are put back.
static void CheckPatternRows(const char* patternName, const BitmapHeader& header, int rows) {
  if (CompressionOf(header.Info) != CompressionRle8) return;
  uint8_t savedRow[RowBufferSize];
  std::memcpy(savedRow, RowBuffer, sizeof savedRow);
  const RlePairRecord savedPair = RlePair;
  CheckedPattern pattern{ByteFile::OpenRead(patternName), {}};
  pattern.File.Seek(header.File.bfOffBits);
  try {
    for (int row = 0; row < rows && !pattern.AtEnd(); ++row) DecodeRle8Row(pattern, header.Info.biWidth);
  } catch (const PatternDataEnds&) {
  }
  pattern.File.Close();
  RlePair = savedPair;
  std::memcpy(RowBuffer, savedRow, sizeof savedRow);
}

void CheckOpenFiles(const char* inputName, const ByteFile& depth, const BitmapHeader& depthHeader,
                    const char* patternName, const ByteFile& pattern, const BitmapHeader& patternHeader) {
  CheckPictureHeader(depthHeader, PictureUse::DepthMap, inputName);
  CheckPictureHeader(patternHeader, PictureUse::Pattern, patternName);
  const int rows = depthHeader.Info.biHeight;
  CheckDataOffset(depth, depthHeader, rows);
  CheckDepthRows(depth, depthHeader);
  CheckPatternData(pattern, patternHeader, rows);
  CheckPatternRows(patternName, patternHeader, rows);
}
