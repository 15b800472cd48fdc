// veltor-hide and the keys road run as processes in the test's folder, and their
// pictures read back by ImageMagick.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/TestSupport.h"

struct ProcessEnd {
  int Code = -1;   // exit code; -1 when it did not exit
  int Signal = 0;  // the signal it died of
  std::string Out, Err;
};

// A program with its arguments as they stand (blanks and all), the environment
// with 'environment' ("NAME=value") added, 'input' on standard input.
ProcessEnd RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {}, const std::string& input = "");
ProcessEnd RunHide(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});

// veltor with the keys on standard input, its clock held at 'seed' nanoseconds
// past 1970, which seeds its random palettes as --seed seeds veltor-hide's; then
// the HIDDEN.BMP it wrote (removed), empty when none was written.
std::vector<uint8_t> KeysRoad(const std::string& keys, uint32_t seed = 0);

// A picture's pixels as 8-bit red, green, blue, top row first, as ImageMagick
// reads them; frame >= 0 picks a frame of a GIF. Empty when ImageMagick cannot.
std::vector<uint8_t> DecodedRgb(const std::string& file, int frame = -1);
// ImageMagick's identify -format on the file, one answer a frame.
std::string Identify(const std::string& file, const std::string& format);

// An 8-bit BMP of the heights given (rows[0] the top row), stored RLE8 when asked:
// each row as runs of equal heights, then the end of the line, the end of the file last.
std::vector<uint8_t> DepthMapBmp(const std::vector<std::vector<uint8_t>>& rows, bool rle8 = false);
// A small asymmetric depth map: a raised disc off centre on a floor that rises to the right.
std::vector<std::vector<uint8_t>> DiscHeights(int width, int height, int discX, int discY, int radius, int top);
// A pattern tile of many indexes whose rows differ; MakeBmp8's palette.
std::vector<uint8_t> PatternBmp(int width, int height);
