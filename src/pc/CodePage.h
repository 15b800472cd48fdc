// Code page 437, the PC's characters, and Unicode: for showing the text screen,
// taking typed characters and naming files, which are UTF-8 on disk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The character the PC's screen shows for a byte, control bytes included.
const char* Cp437ToUtf8(uint8_t c);
uint8_t UnicodeToCp437(uint32_t codePoint);  // '?' when the page has no such character

struct Cp437Character {
  size_t Consumed;  // 0: the bytes end inside the character
  uint8_t Code;     // '?' for a byte that starts no character or a cut one
};

struct Utf8Character {
  size_t Consumed;     // 0: the bytes end inside the character
  uint32_t CodePoint;  // '?' for a byte that starts no character or a cut one
};

// The UTF-8 character at the start of bytes (count > 0), and the same in code page 437.
Utf8Character DecodeUtf8Character(const uint8_t* bytes, size_t count);
Cp437Character Utf8CharacterToCp437(const uint8_t* bytes, size_t count);

// Text from one to the other: only the bytes from 7Fh on change (7Fh is the
// page's house), so the ASCII bytes (a control byte in a file name too) stay as
// they are.
std::string Cp437TextToUtf8(std::string_view text);
std::string Utf8TextToCp437(std::string_view text);  // a character cut at the end is '?'
