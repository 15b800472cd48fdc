#include "pc/KeyDecoder.h"

#include "pc/CodePage.h"
#include "pc/Keyboard.h"

// Bytes that are still the start of a key: wait for the rest while more may come,
// else the cut-off sequence counts as one key without a character.
static DecodedKey Unfinished(size_t count, bool moreMayCome) {
  return moreMayCome ? DecodedKey{0, 0} : DecodedKey{count, KeyNoCharacter};
}

// From the third byte on, a byte from finalLow to 7Eh ends the sequence as its
// last byte; a lower printable byte continues it; anything else cuts it short.
static DecodedKey ToFinalByte(const uint8_t* bytes, size_t count, bool moreMayCome, uint8_t finalLow) {
  for (size_t i = 2; i < count; ++i) {
    if (bytes[i] >= finalLow && bytes[i] <= 0x7E) return {i + 1, KeyNoCharacter};
    if (bytes[i] < 0x20 || bytes[i] > 0x7E) return {i, KeyNoCharacter};
  }
  return Unfinished(count, moreMayCome);
}

// Escape, '[', parameters and intermediates (20h..3Fh), then a final byte 40h..7Eh.
// Any other byte cuts the sequence short: what came before it is the key.
static DecodedKey ControlSequence(const uint8_t* bytes, size_t count, bool moreMayCome) {
  // The Linux console's F1..F5 are Escape, two '[' and a letter: the letter must not leak out.
  if (count >= 3 && bytes[2] == '[') {
    if (count == 3) return Unfinished(count, moreMayCome);
    return {bytes[3] >= 0x40 && bytes[3] <= 0x7E ? size_t{4} : size_t{3}, KeyNoCharacter};
  }
  return ToFinalByte(bytes, count, moreMayCome, 0x40);
}

// A control string (device control, operating system command, ...) runs to the
// string terminator, Escape and backslash, or to a bell as many terminals send.
static DecodedKey ControlString(const uint8_t* bytes, size_t count, bool moreMayCome) {
  for (size_t i = 2; i < count; ++i) {
    if (bytes[i] == 7) return {i + 1, KeyNoCharacter};
    if (bytes[i] == KeyEscape && i + 1 < count && bytes[i + 1] == '\\') return {i + 2, KeyNoCharacter};
  }
  return Unfinished(count, moreMayCome);
}

// Escape, intermediates 20h..2Fh, then a final byte 30h..7Eh.
static DecodedKey IntermediateEscape(const uint8_t* bytes, size_t count, bool moreMayCome) {
  return ToFinalByte(bytes, count, moreMayCome, 0x30);
}

// Single shifts: one more byte names the key (F1..F4 and the keypad on many terminals).
// Some terminals put a modifier's parameters before it (Shift-F1 as Escape O 2 P).
static DecodedKey SingleShift(const uint8_t* bytes, size_t count, bool moreMayCome) {
  for (size_t i = 2; i < count; ++i) {
    if (bytes[i] >= 0x30 && bytes[i] <= 0x3F) continue;
    if (bytes[i] >= 0x20 && bytes[i] <= 0x7E) return {i + 1, KeyNoCharacter};
    return {i, KeyNoCharacter};  // a control byte is a key of its own
  }
  return Unfinished(count, moreMayCome);
}

static bool StartsControlString(uint8_t c) { return c == 'P' || c == 'X' || c == ']' || c == '^' || c == '_'; }

// Every escape sequence is one key without a character, as Alt and the cursor keys
// were on the PC; Escape followed by anything that cannot continue one is Escape.
static DecodedKey Escape(const uint8_t* bytes, size_t count, bool moreMayCome, KeyBytes from) {
  if (count == 1) return moreMayCome ? DecodedKey{0, 0} : DecodedKey{1, KeyEscape};
  uint8_t next = bytes[1];
  if (from == KeyBytes::Piped && next != '[' && next != 'O') return {1, KeyEscape};
  if (next == '[') return ControlSequence(bytes, count, moreMayCome);
  if (StartsControlString(next)) return ControlString(bytes, count, moreMayCome);
  if (next == 'O' || next == 'N') return SingleShift(bytes, count, moreMayCome);
  if (next >= 0x20 && next <= 0x2F) return IntermediateEscape(bytes, count, moreMayCome);
  if (next >= 0x30 && next <= 0x7E) return {2, KeyNoCharacter};
  return {1, KeyEscape};
}

static DecodedKey Utf8(const uint8_t* bytes, size_t count, bool moreMayCome) {
  const Cp437Character character = Utf8CharacterToCp437(bytes, count);
  if (character.Consumed == 0) return moreMayCome ? DecodedKey{0, 0} : DecodedKey{count, '?'};
  return {character.Consumed, character.Code};
}

DecodedKey DecodeKey(const uint8_t* bytes, size_t count, bool moreMayCome, KeyBytes from) {
  if (count == 0) return {0, 0};
  uint8_t first = bytes[0];
  if (first == KeyEscape) return Escape(bytes, count, moreMayCome, from);
  if (first == '\r') {
    // A line end of CR LF is one Enter, also when the LF comes in a later read.
    if (count >= 2) return {bytes[1] == '\n' ? 2u : 1u, KeyEnter};
    return moreMayCome ? DecodedKey{0, 0} : DecodedKey{1, KeyEnter};
  }
  if (first == '\n') return {1, KeyEnter};
  if (first == 127) return {1, KeyBackspace};
  if (first >= 0x80) return Utf8(bytes, count, moreMayCome);
  return {1, first};
}

bool IsTerminalReply(const uint8_t* sequence, size_t length) {
  if (length < 3 || sequence[0] != KeyEscape) return false;
  if (sequence[1] == '_') return sequence[2] == 'G';
  if (sequence[1] != '[' || sequence[2] != '?' || length < 4) return false;
  uint8_t final = sequence[length - 1];
  return final == 'c' || final == 'S';
}
