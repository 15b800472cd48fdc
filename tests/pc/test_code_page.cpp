// Code page 437 and UTF-8 both ways, as file names and typed characters use them.
#include <gtest/gtest.h>

#include <string>

#include "pc/CodePage.h"

// From 7Fh, the house, on: below it ASCII is its own UTF-8.
TEST(CodePage, EveryCharacterFromTheHouseOnGoesToUtf8AndBack) {
  // An int, because a uint8_t would wrap to 0 before reaching 0x100 and the loop would not end.
  for (int c = 0x7F; c < 0x100; ++c) {
    const std::string cp437(1, static_cast<char>(c));
    const std::string utf8 = Cp437TextToUtf8(cp437);
    EXPECT_EQ(utf8, Cp437ToUtf8(static_cast<uint8_t>(c))) << c;
    // Two bytes is the least UTF-8 uses beyond ASCII; a single byte here would mean the character
    // passed through unconverted.
    EXPECT_GE(utf8.size(), 2u) << c;
    EXPECT_EQ(Utf8TextToCp437(utf8), cp437) << c;
  }
}

TEST(CodePage, TextKeepsItsAsciiBytesAndMarksWhatHasNoCharacter) {
  struct Case {
    const char* Name;
    std::string Utf8;
    std::string Cp437;
  };
  const Case cases[] = {
      {"ASCII and control bytes as they are", "A\x01 b.BMP", "A\x01 b.BMP"},
      {"accented letters", "\xc3\xa9t\xc3\xa9.BMP", "\x82t\x82.BMP"},
      {"a box-drawing character", "\xe2\x95\x94", "\xc9"},
      {"a character the page lacks", "\xe2\x82\xac.BMP", "?.BMP"},
      {"the house, the page's 127", "\xe2\x8c\x82.BMP", "\x7f.BMP"},
      {"a DEL byte, which is no character", "A\x7f.BMP", "A?.BMP"},
      {"a stray continuation byte", "a\x80z", "a?z"},
      {"a character cut by another", "\xc3z", "?z"},
      {"a character cut at the end", "ab\xe2\x95", "ab?"},
  };
  // A broken sequence gives one question mark, not one per byte: the two bytes left of a cut
  // character become a single mark, while the z that interrupts another is kept.
  for (const Case& c : cases) EXPECT_EQ(Utf8TextToCp437(c.Utf8), c.Cp437) << c.Name;
  EXPECT_EQ(Cp437TextToUtf8("A\x01.BMP"), "A\x01.BMP") << "a control byte in a name is no glyph";
}
