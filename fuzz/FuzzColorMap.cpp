// Colour-map text: arbitrary bytes through the reader. Read entries always form
// a prefix of the table, a failure points at a token of the input, and the same
// bytes read from a file (a byte at a time, never held whole) give the same
// entries and the same outcome as read from memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzFolder.h"
#include "palette/ColorMapFile.h"
#include "pc/RunError.h"

static const char* const MapName = "FUZZ.MAP";  // a name the settings can hold

static ColorMapStatus ReadFromFile(const uint8_t* data, size_t size, RgbEntry entries[256], bool read[256]) {
  FILE* out = std::fopen(MapName, "wb");
  if (!out) std::abort();
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  SetText(Settings.ColorMapName, MapName);
  const std::optional<ReadFailure> failure = ReadColorMapFile(entries, read);
  if (!failure) return ColorMapStatus::Complete;
  if (failure->Refused) return ColorMapStatus::OutOfRange;
  if (failure->Code != ErrorInvalidNumber) std::abort();
  return ColorMapStatus::NotANumber;
}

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
  FuzzFolder folder;
  RgbEntry fromFile[256] = {};
  bool readFromFile[256];
  if (ReadFromFile(data, size, fromFile, readFromFile) != result.Status) std::abort();
  for (int k = 0; k < 256; ++k) {
    if (readFromFile[k] != read[k]) std::abort();
    if (read[k] && std::memcmp(&fromFile[k], &entries[k], sizeof entries[k]) != 0) std::abort();
  }
  return 0;
}
