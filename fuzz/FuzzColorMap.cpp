// Colour-map text: arbitrary bytes through the reader. Read entries always form
// a prefix of the table, and a failure points at a token inside the input.
#include <cstdint>
#include <cstdlib>

#include "palette/ColorMapFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RgbEntry entries[256] = {};
  bool read[256];
  ColorMapResult result = ReadColorMap(data, size, entries, read);
  bool ended = false;
  for (int k = 0; k < 256; ++k) {
    if (!read[k])
      ended = true;
    else if (ended)
      std::abort();
  }
  if (result.Status != ColorMapStatus::Complete) {
    if (result.Token.empty() || result.Line < 1) std::abort();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.find(result.Token) == std::string_view::npos) std::abort();
  }
  return 0;
}
