/*
 * Converts between code page 437 bytes and UTF-8 with a single table indexed by the byte. Going to
 * UTF-8 is a plain lookup; coming back, a character is decoded to its code point and the table's
 * upper part is searched for it. Text below 7Fh passes through unchanged both ways. A character
 * the page lacks becomes '?', so the way back can lose information.
 */
#include "pc/CodePage.h"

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

// Reads only the table's own strings, which are well formed, so continuation bytes are not
// checked. "é" is C3 A9: 3 << 6 | 29h gives E9h.
static uint32_t FirstCodePoint(const char* utf8) {
  auto* p = reinterpret_cast<const uint8_t*>(utf8);
  if (p[0] < 0x80) return p[0];
  if (p[0] < 0xE0) return (p[0] & 0x1F) << 6 | (p[1] & 0x3F);
  if (p[0] < 0xF0) return (p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
  return (p[0] & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
}

// 127 is the page's house, a character like those above it: DEL has no place
// in a name or on the screen.
constexpr uint8_t House = 127;

uint8_t UnicodeToCp437(uint32_t codePoint) {
  if (codePoint < 0x80) return static_cast<uint8_t>(codePoint);
  // The search starts at the house, so the pictures of the control bytes are not found: U+263A (☺)
  // gives '?' and not byte 1, while U+00E9 (é) gives 130.
  for (int c = House; c < 256; ++c)
    if (FirstCodePoint(Cp437[c]) == codePoint) return static_cast<uint8_t>(c);
  return '?';
}

Utf8Character DecodeUtf8Character(const uint8_t* bytes, size_t count) {
  const uint8_t lead = bytes[0];
  if (lead == House) return {1, '?'};  // a DEL byte names no character of the page
  if (lead < 0x80) return {1, lead};
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1) return {1, '?'};  // a stray continuation byte
  for (size_t i = 1; i < length; ++i) {
    // This test comes before bytes[i] is read, so nothing past count is touched.
    if (i >= count) return {0, '?'};
    // Only the bytes before the wrong one are consumed, so decoding resumes at it: C3 41 gives '?'
    // and then 'A'.
    if ((bytes[i] & 0xC0) != 0x80) return {i, '?'};
  }
  // The shift leaves the lead byte's payload bits: 1Fh for length 2, 0Fh for 3, 07h for 4. E2 8C
  // 82 becomes 2302h, the house.
  uint32_t codePoint = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) codePoint = codePoint << 6 | (bytes[i] & 0x3F);
  return {length, codePoint};
}

Cp437Character Utf8CharacterToCp437(const uint8_t* bytes, size_t count) {
  const Utf8Character character = DecodeUtf8Character(bytes, count);
  return {character.Consumed, UnicodeToCp437(character.CodePoint)};
}

std::string Cp437TextToUtf8(std::string_view text) {
  std::string utf8;
  for (char c : text) {
    // A plain char may be signed; without the cast 82h could be a negative index.
    const auto byte = static_cast<uint8_t>(c);
    if (byte < House)
      utf8 += c;
    else
      utf8 += Cp437[byte];
  }
  return utf8;
}

std::string Utf8TextToCp437(std::string_view text) {
  std::string cp437;
  auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    const Cp437Character character = Utf8CharacterToCp437(bytes + at, text.size() - at);
    cp437 += static_cast<char>(character.Code);
    // A character cut at the end consumes 0, which would loop forever here, so the remaining bytes
    // go as one '?'.
    at += character.Consumed ? character.Consumed : text.size() - at;
  }
  return cp437;
}
