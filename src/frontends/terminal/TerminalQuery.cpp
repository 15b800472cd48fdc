// Asking the terminal what it can show, as image viewers do: its name in TERM
// often says too little (xterm shows sixels when started so, yet calls itself
// "xterm"). The answers are read here, within a short deadline, and never reach
// the program as keys.
#include <cstring>
#include <string_view>

#include "frontends/terminal/TerminalBuilders.h"
#include "pc/KeyDecoder.h"

constexpr int SixelAttribute = 4;        // in the device attributes: sixel graphics
constexpr int RegistersNeeded = 256;     // one sixel register per palette register
constexpr size_t AnswerCapacity = 512;   // more than all the answers together

// A 1 x 1 image that is only checked, never stored (a=q), then the primary device
// attributes, which every terminal answers, and answers last.
const char TerminalQueries[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
// Asked only of a terminal that lists sixels (others may log it as unknown):
// XTSMGRAPHICS, the number of colour registers, then the attributes again to
// know that the answer is in.
const char RegisterQuery[] = "\x1b[?1;1;0S\x1b[c";

// The numbers between "ESC [ ?" and the final byte.
static int Parameters(const uint8_t* sequence, size_t length, int* values, int capacity) {
  int count = 0;
  long value = -1;
  for (size_t i = 3; i + 1 < length; ++i) {
    if (sequence[i] >= '0' && sequence[i] <= '9') {
      value = (value < 0 ? 0 : value * 10) + (sequence[i] - '0');
      if (value > 1 << 20) value = 1 << 20;
    } else if (sequence[i] == ';') {
      if (count < capacity) values[count++] = static_cast<int>(value);
      value = -1;
    }
  }
  if (count < capacity) values[count++] = static_cast<int>(value);
  return count;
}

bool NoteTerminalAnswer(const uint8_t* sequence, size_t length, TerminalAnswers& answers) {
  if (!IsTerminalReply(sequence, length)) return false;
  if (sequence[1] == '_') {
    // ESC _ G i=31;OK ESC \ : the image was fine, so the terminal shows kitty images.
    std::string_view text(reinterpret_cast<const char*>(sequence), length);
    answers.Kitty = answers.Kitty || text.find(";OK") != std::string_view::npos;
    return true;
  }
  int values[32];
  int count = Parameters(sequence, length, values, 32);
  if (sequence[length - 1] == 'c') {
    answers.DeviceAttributes = true;
    for (int i = 1; i < count; ++i) answers.Sixels = answers.Sixels || values[i] == SixelAttribute;
  } else if (count >= 3 && values[0] == 1 && values[1] == 0) {
    answers.ColorRegisters = values[2];  // ESC [ ? 1 ; 0 ; N S: N registers
  }
  return true;
}

PictureMode AnsweredPictureMode(const TerminalAnswers& answers, PictureMode fromDatabase) {
  if (!answers.DeviceAttributes && !answers.Kitty) return fromDatabase;
  if (answers.Kitty) return PictureKitty;
  if (answers.Sixels && (answers.ColorRegisters == 0 || answers.ColorRegisters >= RegistersNeeded))
    return PictureSixels;
  return PictureSymbols;
}

// Splits the bytes into sequences: answers are noted, the rest kept as typed.
// Returns the bytes used; a sequence still coming is left.
static size_t SortAnswers(const uint8_t* bytes, size_t count, bool moreMayCome, TerminalAnswers& answers,
                          void (*keep)(const uint8_t*, size_t)) {
  size_t at = 0;
  while (at < count) {
    DecodedKey key = DecodeKey(bytes + at, count - at, moreMayCome);
    if (key.Consumed == 0) break;
    if (!NoteTerminalAnswer(bytes + at, key.Consumed, answers)) keep(bytes + at, key.Consumed);
    at += key.Consumed;
  }
  return at;
}

// Reads answers until the device attributes come or the time left runs out.
static void ReadAnswers(AnswerReader read, int& left, TerminalAnswers& answers, void (*keep)(const uint8_t*, size_t),
                        uint8_t* buffer, size_t& pending) {
  answers.DeviceAttributes = false;
  while (left > 0 && !answers.DeviceAttributes) {
    AnswerRead got = read(buffer + pending, AnswerCapacity - pending, left);
    left -= got.Milliseconds > 0 ? got.Milliseconds : 1;
    if (got.Bytes == 0) break;
    pending += got.Bytes;
    size_t used = SortAnswers(buffer, pending, true, answers, keep);
    if (used == 0 && pending == AnswerCapacity) used = SortAnswers(buffer, pending, false, answers, keep);
    std::memmove(buffer, buffer + used, pending - used);
    pending -= used;
  }
}

PictureMode AskTerminal(PictureMode fromDatabase, void (*write)(const char*, size_t), AnswerReader read,
                        void (*keep)(const uint8_t*, size_t)) {
  TerminalAnswers answers = {};
  uint8_t buffer[AnswerCapacity];
  size_t pending = 0;
  int left = AnswerDeadlineMilliseconds;
  write(TerminalQueries, sizeof TerminalQueries - 1);
  ReadAnswers(read, left, answers, keep, buffer, pending);
  bool answered = answers.DeviceAttributes;
  if (answered && answers.Sixels && !answers.Kitty) {
    write(RegisterQuery, sizeof RegisterQuery - 1);
    ReadAnswers(read, left, answers, keep, buffer, pending);
  }
  answers.DeviceAttributes = answered;
  // The start of a sequence still coming goes on as input: should it be a late
  // answer, the key intake drops it whole once the rest is in.
  keep(buffer, pending);
  return AnsweredPictureMode(answers, fromDatabase);
}
