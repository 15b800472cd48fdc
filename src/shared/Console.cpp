#include "shared/Console.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include "pc/BesideScreen.h"
#include "pc/Device.h"
#include "pc/Keyboard.h"
#include "pc/RunError.h"
#include "pc/TextScreen.h"

constexpr size_t LineCapacity = 255;  // the longest line the console takes in
// A number may stand anywhere on its line, so a number line is taken in far
// beyond any screen; the bound only keeps endless input from taking the memory.
constexpr size_t WholeLine = 1 << 16;

// What a scripted run that ends too early was waiting for.
constexpr const char* AwaitingLine = "a line was awaited (text, then Enter)";
constexpr const char* AwaitingNumber = "a number was awaited (digits, then Enter)";
constexpr uint8_t KeyBell = 7;

// Right-aligned in width columns; a longer text takes the room it needs, whatever the width.
static void WriteField(const std::string& text, int width) {
  if (static_cast<int>(text.size()) < width) TsWrite(std::string(width - text.size(), ' '));
  TsWrite(text);
}

void WriteNumber(int64_t value, int width) { WriteField(std::to_string(value), width); }

void WriteReal(double value, int width, int decimals) {
  std::string text(static_cast<size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, value)), ' ');
  std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
  WriteField(text, width);
}

static uint8_t ReadKeyAwaiting(const char* awaited) {
  PcWaitForKey(awaited);
  return KbPop();
}

// Answered, the question's keys go: the next wait offers its own, or any key.
uint8_t ReadKey() {
  const uint8_t key = ReadKeyAwaiting("a key was awaited");
  PcSetKeys("");
  return key;
}

uint8_t UpCase(uint8_t key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

// One typed line with echo, up to capacity characters; backspace edits. The
// end-of-file key ends the line too.
static std::string ReadTypedLine(bool& endOfFile, size_t capacity, const char* awaited) {
  std::string line;
  endOfFile = false;
  PcSetLineAwaited(true);
  for (;;) {
    uint8_t key = ReadKeyAwaiting(awaited);
    if (key == KeyEnter) break;
    if (key == KeyEndOfFile) {
      endOfFile = true;
      break;
    }
    if (key == KeyBackspace) {
      if (!line.empty()) {
        line.pop_back();
        TsBackspace();
      }
      continue;
    }
    // The bell takes no cell on the screen, so it would leave the echo out of step with the line.
    if (key == KeyNoCharacter || key == KeyEscape || key == KeyBell || line.size() >= capacity) continue;
    line.push_back(static_cast<char>(key));
    TsWriteChar(key);
  }
  PcSetLineAwaited(false);
  PcSetKeys("");
  TsWriteLn();
  return line;
}

std::string ReadLine(int maxLength) {
  bool endOfFile;
  std::string line = ReadTypedLine(endOfFile, LineCapacity, AwaitingLine);
  if (static_cast<int>(line.size()) > maxLength) line.resize(maxLength);
  return line;
}

static bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The next token of the typed input, lines without one passed over; false at the end of input.
static bool ReadToken(std::string& token) {
  for (;;) {
    bool endOfFile;
    std::string line = ReadTypedLine(endOfFile, WholeLine, AwaitingNumber);
    size_t start = 0;
    while (start < line.size() && IsSeparator(line[start])) ++start;
    if (start < line.size()) {
      size_t end = start;
      while (end < line.size() && !IsSeparator(line[end])) ++end;
      token = line.substr(start, end - start);
      return true;
    }
    if (endOfFile) return false;
  }
}

static bool Digits(std::string_view text, size_t& i, bool hex) {
  size_t start = i;
  while (i < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[i]))
                                 : std::isdigit(static_cast<unsigned char>(text[i]))))
    ++i;
  return i > start;
}

bool IsIntegerToken(std::string_view token) {
  size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  bool hex = i < token.size() && token[i] == '$';
  if (hex) ++i;
  return Digits(token, i, hex) && i == token.size();
}

bool ParseInteger(std::string_view token, int32_t& value) {
  if (!IsIntegerToken(token)) return false;
  size_t i = 0;
  bool negative = false;
  if (token[i] == '+' || token[i] == '-') negative = token[i++] == '-';
  bool hex = token[i] == '$';
  if (hex) ++i;
  size_t first = i;
  int64_t magnitude = 0;
  for (size_t k = first; k < token.size(); ++k) {
    int digit = std::isdigit(static_cast<unsigned char>(token[k])) ? token[k] - '0'
                                                                   : std::tolower(token[k]) - 'a' + 10;
    magnitude = magnitude * (hex ? 16 : 10) + digit;
    if (magnitude > (int64_t{1} << 32)) return false;
  }
  if (hex) {
    // A hexadecimal number names the 32 bits themselves: $FFFFFFFF is -1.
    if (magnitude > 0xFFFFFFFFLL) return false;
    int64_t bits = negative ? -magnitude : magnitude;
    value = static_cast<int32_t>(static_cast<uint32_t>(bits));
    return true;
  }
  int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue < INT32_MIN || signedValue > INT32_MAX) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

bool ParseReal(std::string_view token, double& value) {
  size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  bool whole = Digits(token, i, false);
  bool fraction = false;
  if (i < token.size() && token[i] == '.') {
    ++i;
    fraction = Digits(token, i, false);
  }
  if (!whole && !fraction) return false;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (!Digits(token, i, false)) return false;
  }
  if (i != token.size()) return false;
  value = std::strtod(std::string(token).c_str(), nullptr);
  return true;
}

// One typed token read as a number by parse; the end-of-file key before any gives 0.
template <class Number>
static Number ReadNumber(bool (*parse)(std::string_view, Number&)) {
  std::string token;
  if (!ReadToken(token)) return 0;
  Number value;
  if (!parse(token, value)) RunError(ErrorInvalidNumber, "invalid numeric format: " + QuoteInput(token));
  return value;
}

int32_t ReadInteger() { return ReadNumber<int32_t>(ParseInteger); }
double ReadReal() { return ReadNumber<double>(ParseReal); }

bool ToReal48(double value, double& stored) {
  if (value == 0 || std::isnan(value)) {
    stored = 0;
    return !std::isnan(value);
  }
  if (std::isinf(value)) return false;
  int exponent;
  double significand = std::frexp(std::fabs(value), &exponent);  // 0.5 <= significand < 1
  double scaled = std::round(std::ldexp(significand, 40));       // halves away from zero
  double magnitude = std::ldexp(scaled, exponent - 40);
  std::frexp(magnitude, &exponent);  // rounding may carry into the next power of two
  // The format's exponent byte holds 2^-128 up to just below 2^127.
  if (exponent > 127) return false;
  // Too small for the exponent byte: the format's zero, which has no sign.
  stored = exponent < -127 ? 0.0 : value < 0 ? -magnitude : magnitude;
  return true;
}
