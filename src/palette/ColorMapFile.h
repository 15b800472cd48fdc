// The colour-map text file: up to 256 lines of red, green and blue, 0..255 each.
//
// Line k gives palette entry k. A number is a blank-delimited token (a sign, then
// decimal digits or $ and hex digits); anything after the third number of a line is
// passed over, a line short of numbers takes the rest from the next line, and an
// empty token (the end mark 26 or the end of the file came first) reads 0. At the
// end of the file or at the end mark the remaining entries are not read. Lines end
// in CR LF as the program writes them; a lone CR or a lone LF ends a line as well.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "pc/RunError.h"
#include "shared/Globals.h"

enum class ColorMapStatus { Complete, NotANumber, OutOfRange };

struct ColorMapResult {
  ColorMapStatus Status;
  int Line;               // file line of the offending token, counted from 1
  std::string Token;      // the offending token as written, its first 40 characters
  int32_t Value;          // the number that is not a colour value; 0 when it exceeds 32 bits
};

// Decodes a map's bytes. read[k] tells whether entry k was read; entries
// that are not read are left as they were. On a failure the entries before it are
// filled and marked, so the caller can see how far the file got.
ColorMapResult ReadColorMap(const uint8_t* bytes, size_t size, RgbEntry entries[256], bool read[256]);

// The named file (ColorMapName unless another is given), decoded: nothing when it
// was read, else why not, for the caller to tell or to stop with. A missing file
// is run-time error 2, a read that fails 100, a token that is not a number 106, a
// number outside 0..255 (however large) a refusal that names the file, the line
// and the number as written. The file is read only as far as its 256 entries go,
// a byte at a time, never held whole; every entry is checked before the caller
// applies anything, so a map that fails changes nothing.
[[nodiscard]] std::optional<ReadFailure> ReadColorMapFile(RgbEntry entries[256], bool read[256],
                                                          const char* name = Settings.ColorMapName);
