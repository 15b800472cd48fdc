#include "palette/ColorMapFile.h"

#include <cctype>
#include <string>

#include "shared/Console.h"
#include "pc/ByteFile.h"
#include "pc/RunError.h"

constexpr int EndMark = 26;  // Ctrl-Z: the text file ends here whatever follows
constexpr int CarriageReturn = 13;
constexpr int LineFeed = 10;
constexpr int LastBlank = 32;  // every code up to the space separates numbers
constexpr int NoByte = -1;     // the end of the file
constexpr int ChannelMax = 255;
constexpr size_t TokenShown = InputShown + 1;  // one more than a message shows, so it is seen to be cut
// Longer than any number that fits 32 bits once its leading zeros are dropped,
// so a token is never held longer than this, whatever the file holds.
constexpr size_t TokenKept = 64;

// The map's bytes from memory, one at a time.
struct MemorySource {
  const uint8_t* Bytes;
  size_t Size;
  size_t At = 0;
  int Peek() const { return At < Size ? Bytes[At] : NoByte; }
  void Skip() { ++At; }
};

// The same from a file, through its buffer.
struct FileSource {
  ByteFile& File;
  int Ahead = NoByte - 1;  // none looked at yet
  int Peek() {
    if (Ahead < NoByte) Ahead = File.AtEnd() ? NoByte : File.ReadByte();
    return Ahead;
  }
  void Skip() {
    Peek();
    Ahead = NoByte - 1;
  }
};

// A source with the file line counted as SkipLineRest sees line ends: an LF, or
// a CR not followed by an LF.
template <class Source>
struct MapCursor {
  Source& In;
  int Line = 1;
  int Peek() { return In.Peek(); }
  void Skip() {
    const int byte = In.Peek();
    In.Skip();
    if (byte == LineFeed || (byte == CarriageReturn && In.Peek() != LineFeed)) ++Line;
  }
};

// A token as far as the reader needs it: what a message shows, and the number's
// characters with its leading zeros dropped (they do not change its value).
struct MapToken {
  std::string Shown, Kept;
  size_t FirstDigit = 0;  // where the digits begin in Kept, after a sign and a $
  bool Overlong = false;  // more significant digits than Kept holds
  bool RestIsDigits = true;
};

static bool IsDigitOf(bool hex, int c) { return hex ? std::isxdigit(c) : std::isdigit(c); }

static void AddToToken(MapToken& t, int c) {
  if (t.Shown.size() < TokenShown) t.Shown += static_cast<char>(c);
  const bool atPrefix = t.Kept.size() == t.FirstDigit;
  if (atPrefix && t.Kept.size() < 2 && (c == '$' || (t.Kept.empty() && (c == '+' || c == '-')))) {
    t.Kept += static_cast<char>(c);
    t.FirstDigit = t.Kept.size();
    return;
  }
  const bool hex = t.FirstDigit > 0 && t.Kept[t.FirstDigit - 1] == '$';
  if (t.Kept.size() == t.FirstDigit + 1 && t.Kept.back() == '0' && IsDigitOf(hex, c)) {
    t.Kept.back() = static_cast<char>(c);
  } else if (t.Kept.size() < TokenKept) {
    t.Kept += static_cast<char>(c);
  } else {
    t.Overlong = true;
    t.RestIsDigits = t.RestIsDigits && IsDigitOf(hex, c);
  }
}

static bool AtEndMark(int byte) { return byte == NoByte || byte == EndMark; }

// Blanks and control characters before a number are passed over, line ends included,
// which is how a short line borrows from the next one. The end mark is not a blank.
template <class Source>
static void NextToken(MapCursor<Source>& c, MapToken& token) {
  token = MapToken{};
  for (int byte = c.Peek(); byte != NoByte && byte <= LastBlank && byte != EndMark; byte = c.Peek()) c.Skip();
  for (int byte = c.Peek(); byte > LastBlank; byte = c.Peek()) {
    AddToToken(token, byte);
    c.Skip();
  }
}

// What follows the third number is ignored up to the line end. CR LF is the line end
// the program writes; a lone LF (files from other systems) or a lone CR ends a line
// too. A CR LF file reads the same either way: its LFs all stand right after a CR.
template <class Source>
static void SkipLineRest(MapCursor<Source>& c) {
  for (int byte = c.Peek(); !AtEndMark(byte); byte = c.Peek()) {
    c.Skip();
    if (byte == LineFeed) return;
    if (byte == CarriageReturn) {
      if (c.Peek() == LineFeed) c.Skip();
      return;
    }
  }
}

// A number in the console's grammar, however many digits it has: one too large
// for 32 bits is a number all the same, only not a colour.
static bool IsNumberToken(const MapToken& t) { return IsIntegerToken(t.Kept) && (!t.Overlong || t.RestIsDigits); }

// One channel's number: an empty token is 0; false when the token fails.
static bool ChannelValue(const MapToken& token, int32_t& value, ColorMapStatus& failure) {
  value = 0;
  if (token.Kept.empty()) return true;
  if (token.Overlong || !ParseInteger(token.Kept, value)) {
    failure = IsNumberToken(token) ? ColorMapStatus::OutOfRange : ColorMapStatus::NotANumber;
    value = 0;
    return false;
  }
  failure = ColorMapStatus::OutOfRange;
  return value >= 0 && value <= ChannelMax;
}

template <class Source>
static ColorMapResult DecodeColorMap(Source& in, RgbEntry entries[256], bool read[256]) {
  MapCursor<Source> c{in};
  MapToken token;
  for (int k = 0; k < 256; ++k) read[k] = false;
  for (int k = 0; k < 256 && !AtEndMark(c.Peek()); ++k) {
    int32_t channel[3];
    for (int32_t& value : channel) {
      NextToken(c, token);
      ColorMapStatus failure;
      if (!ChannelValue(token, value, failure)) return {failure, c.Line, token.Shown, value};
    }
    entries[k] = RgbEntry{static_cast<uint8_t>(channel[0]), static_cast<uint8_t>(channel[1]),
                          static_cast<uint8_t>(channel[2]), 0};
    read[k] = true;
    SkipLineRest(c);
  }
  return {ColorMapStatus::Complete, 0, {}, 0};
}

ColorMapResult ReadColorMap(const uint8_t* bytes, size_t size, RgbEntry entries[256], bool read[256]) {
  MemorySource in{bytes, size};
  return DecodeColorMap(in, entries, read);
}

std::optional<ReadFailure> ReadColorMapFile(RgbEntry entries[256], bool read[256], const char* name) {
  ColorMapResult result;
  try {
    ByteFile file = ByteFile::OpenReadTold(name);
    FileSource in{file};
    result = DecodeColorMap(in, entries, read);
    file.Close();
  } catch (const ReadFailure& failure) {
    return failure;
  }
  std::string where = name;
  std::string line = std::to_string(result.Line);
  if (result.Status == ColorMapStatus::NotANumber)
    return FailedRead(ErrorInvalidNumber, where + ": line " + line + ": invalid numeric format: " + QuoteInput(result.Token));
  if (result.Status == ColorMapStatus::OutOfRange)
    return RefusedRead(where + ", line " + line + ": " + ShownInput(result.Token) + " is not a colour value 0..255");
  return std::nullopt;
}
