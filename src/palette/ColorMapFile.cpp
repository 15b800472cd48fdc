#include "palette/ColorMapFile.h"

#include <string>
#include <vector>

#include "shared/Console.h"
#include "pc/Files.h"
#include "pc/RunError.h"

constexpr uint8_t EndMark = 26;  // Ctrl-Z: the text file ends here whatever follows
constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t LineFeed = 10;
constexpr uint8_t LastBlank = 32;  // every code up to the space separates numbers
constexpr int ChannelMax = 255;
constexpr size_t TokenShown = 40;  // enough of a bad token to recognise it in a message

struct MapCursor {
  const uint8_t* Bytes;
  size_t Size;
  size_t At;
};

static bool AtEndMark(const MapCursor& c) { return c.At >= c.Size || c.Bytes[c.At] == EndMark; }

// Blanks and control characters before a number are passed over, line ends included,
// which is how a short line borrows from the next one. The end mark is not a blank.
static std::string_view NextToken(MapCursor& c) {
  while (c.At < c.Size && c.Bytes[c.At] <= LastBlank && c.Bytes[c.At] != EndMark) ++c.At;
  size_t start = c.At;
  while (c.At < c.Size && c.Bytes[c.At] > LastBlank) ++c.At;
  return {reinterpret_cast<const char*>(c.Bytes + start), c.At - start};
}

// What follows the third number is ignored up to the line end. CR LF is the line end
// the program writes; a lone LF (files from other systems) or a lone CR ends a line
// too. A CR LF file reads the same either way: its LFs all stand right after a CR.
static void SkipLineRest(MapCursor& c) {
  while (c.At < c.Size && c.Bytes[c.At] != EndMark) {
    uint8_t byte = c.Bytes[c.At++];
    if (byte == LineFeed) return;
    if (byte == CarriageReturn) {
      if (c.At < c.Size && c.Bytes[c.At] == LineFeed) ++c.At;
      return;
    }
  }
}

// The file line of a position, counting line ends as SkipLineRest sees them.
static int LineAt(const MapCursor& c, size_t position) {
  int line = 1;
  for (size_t i = 0; i < position; ++i)
    if (c.Bytes[i] == LineFeed || (c.Bytes[i] == CarriageReturn && (i + 1 >= c.Size || c.Bytes[i + 1] != LineFeed)))
      ++line;
  return line;
}

static ColorMapResult Failure(ColorMapStatus status, const MapCursor& c, std::string_view token, int32_t value) {
  size_t start = static_cast<size_t>(reinterpret_cast<const uint8_t*>(token.data()) - c.Bytes);
  return {status, LineAt(c, start), token, value};
}

ColorMapResult ReadColorMap(const uint8_t* bytes, size_t size, RgbEntry entries[256], bool read[256]) {
  MapCursor c{bytes, size, 0};
  for (int k = 0; k < 256; ++k) read[k] = false;
  for (int k = 0; k < 256 && !AtEndMark(c); ++k) {
    int32_t channel[3];
    for (int32_t& value : channel) {
      std::string_view token = NextToken(c);
      value = 0;
      if (!token.empty() && !ParseInteger(token, value)) {
        if (!IsIntegerToken(token)) return Failure(ColorMapStatus::NotANumber, c, token, 0);
        return Failure(ColorMapStatus::OutOfRange, c, token, 0);
      }
      if (value < 0 || value > ChannelMax) return Failure(ColorMapStatus::OutOfRange, c, token, value);
    }
    entries[k] = RgbEntry{static_cast<uint8_t>(channel[0]), static_cast<uint8_t>(channel[1]),
                          static_cast<uint8_t>(channel[2]), 0};
    read[k] = true;
    SkipLineRest(c);
  }
  return {ColorMapStatus::Complete, 0, {}, 0};
}

void ReadColorMapFile(RgbEntry entries[256], bool read[256]) {
  // The whole file at once: a map is a few kilobytes, and the decoder wants it all
  // in hand so that nothing is applied from a file that turns out to be bad.
  std::vector<uint8_t> bytes;
  {
    ByteFile file = ByteFile::OpenRead(Settings.ColorMapName);
    bytes.resize(static_cast<size_t>(file.Size()));
    file.Read(bytes.data(), bytes.size());
    file.Close();
  }
  ColorMapResult result = ReadColorMap(bytes.data(), bytes.size(), entries, read);
  std::string where = std::string(Settings.ColorMapName);
  std::string line = std::to_string(result.Line);
  if (result.Status == ColorMapStatus::NotANumber)
    RunError(ErrorInvalidNumber,
             where + ": line " + line + ": invalid numeric format: \"" + std::string(result.Token.substr(0, TokenShown)) + "\"");
  if (result.Status == ColorMapStatus::OutOfRange)
    Refuse(where + ", line " + line + ": " + std::string(result.Token.substr(0, TokenShown)) +
           " is not a colour value 0..255");
}
