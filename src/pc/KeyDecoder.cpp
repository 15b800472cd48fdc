#include "pc/KeyDecoder.h"

#include "pc/Keyboard.h"

static const char* const Cp437[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0"};  // 255 is the no-break space, not a second space

const char* Cp437ToUtf8(uint8_t c) { return Cp437[c]; }

static uint32_t FirstCodePoint(const char* utf8) {
  auto* p = reinterpret_cast<const uint8_t*>(utf8);
  if (p[0] < 0x80) return p[0];
  if (p[0] < 0xE0) return (p[0] & 0x1F) << 6 | (p[1] & 0x3F);
  if (p[0] < 0xF0) return (p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
  return (p[0] & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
}

uint8_t UnicodeToCp437(uint32_t codePoint) {
  if (codePoint < 0x80) return static_cast<uint8_t>(codePoint);
  for (int c = 128; c < 256; ++c)
    if (FirstCodePoint(Cp437[c]) == codePoint) return static_cast<uint8_t>(c);
  return '?';
}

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
  uint8_t lead = bytes[0];
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1) return {1, '?'};  // a stray continuation byte
  for (size_t i = 1; i < length; ++i) {
    if (i >= count) return moreMayCome ? DecodedKey{0, 0} : DecodedKey{count, '?'};
    if ((bytes[i] & 0xC0) != 0x80) return {i, '?'};
  }
  uint32_t codePoint = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) codePoint = codePoint << 6 | (bytes[i] & 0x3F);
  return {length, UnicodeToCp437(codePoint)};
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
