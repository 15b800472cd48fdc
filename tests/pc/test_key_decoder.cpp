// Bytes from a terminal into key presses: every escape sequence is one key without
// a character, a lone Escape is Escape once nothing more may come.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/CodePage.h"
#include "pc/KeyDecoder.h"
#include "pc/Keyboard.h"

// Every key in the bytes once nothing more will come.
static std::vector<int> DecodeAll(const std::string& text, KeyBytes from = KeyBytes::FromTerminal) {
  std::vector<int> codes;
  auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    // Each call gets the whole remaining tail, so the decoder has to find the key's end itself; a
    // byte too many or too few shifts the codes that follow. For "\x1b[15~x" the first call sees
    // six bytes and takes five, the second sees only the 'x'.
    DecodedKey key = DecodeKey(bytes + at, text.size() - at, false, from);
    // With nothing more to come, non-empty input must yield a key. Zero would leave the offset
    // where it is and loop forever, so it is recorded as a failure and the codes found so far are
    // returned.
    if (key.Consumed == 0) {
      ADD_FAILURE() << "nothing consumed at byte " << at;
      break;
    }
    codes.push_back(key.Code);
    at += key.Consumed;
  }
  return codes;
}

// Bytes is filled from a literal and ends at its first zero byte, so a case with a NUL inside
// would need an explicit length. Codes holds one entry per key, in order.
struct KeysCase {
  const char* Name;
  std::string Bytes;
  std::vector<int> Codes;
};

TEST(KeyDecoder, BytesBecomeTheKeysAPcKeyboardWouldGive) {
  // Some literals are split because a hex escape takes every hex digit after it: "\x1ba" would be
  // one oversized escape, while "\x1b" "a" is Escape and a letter. Trailing bytes show where a
  // sequence ends: "\x1b[1\x03" gives one key for the cut sequence and still reports the Ctrl-C.
  const KeysCase cases[] = {
      {"letter", "a", {'a'}},
      {"carriage return", "\r", {KeyEnter}},
      {"return and line feed are one Enter", "\r\n", {KeyEnter}},
      {"line feed", "\n", {KeyEnter}},
      {"delete is backspace", "\x7f", {KeyBackspace}},
      {"the house typed is the page's 127, no backspace", "\xe2\x8c\x82", {127}},
      {"Ctrl-C", "\x03", {KeyInterrupt}},
      {"Ctrl-Z", "\x1a", {KeyEndOfFile}},
      {"lone Escape", "\x1b", {KeyEscape}},
      {"cursor up", "\x1b[A", {KeyNoCharacter}},
      {"ctrl-right with parameters", "\x1b[1;5C", {KeyNoCharacter}},
      {"function key then a letter", "\x1b[15~x", {KeyNoCharacter, 'x'}},
      {"SS3 F1", "\x1bOP", {KeyNoCharacter}},
      {"SS3 key then a letter", "\x1bOPq", {KeyNoCharacter, 'q'}},
      {"SS3 with a modifier, Shift-F3", "\x1bO2Rs", {KeyNoCharacter, 's'}},
      {"SS3 cut by a control byte", "\x1bO\x03", {KeyNoCharacter, KeyInterrupt}},
      {"Linux console F3 then F4", "\x1b[[C\x1b[[D", {KeyNoCharacter, KeyNoCharacter}},
      {"Linux console F1 cut by a control byte", "\x1b[[\x03", {KeyNoCharacter, KeyInterrupt}},
      {"Alt and a letter", "\x1b" "a", {KeyNoCharacter}},
      {"Alt and a digit", "\x1b" "5", {KeyNoCharacter}},
      {"Escape then an arrow", "\x1b\x1b[A", {KeyEscape, KeyNoCharacter}},
      {"mouse report with private parameters", "\x1b[<0;3;4M", {KeyNoCharacter}},
      {"OSC reply ended by bell", "\x1b]11;rgb:0000/0000/0000\x07" "A", {KeyNoCharacter, 'A'}},
      {"DCS reply ended by ST", "\x1bP1$r0m\x1b\\B", {KeyNoCharacter, 'B'}},
      {"APC reply", "\x1b_Gi=1;OK\x1b\\", {KeyNoCharacter}},
      {"character-set escape", "\x1b(B", {KeyNoCharacter}},
      {"sequence cut by a control byte", "\x1b[1\x03", {KeyNoCharacter, KeyInterrupt}},
      {"UTF-8 e acute", "\xc3\xa9", {0x82}},
      {"UTF-8 full block", "\xe2\x96\x88", {219}},
      {"UTF-8 outside code page 437", "\xe2\x82\xac", {'?'}},
      {"stray continuation byte", "\x80" "b", {'?', 'b'}},
      {"cut UTF-8 then a letter", "\xe2\x96" "c", {'?', 'c'}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeAll(c.Bytes), c.Codes) << c.Name;
}

// A script's bytes were typed, not sent by a terminal for Alt: an Escape that
// starts no cursor or function key's sequence is Escape, and the byte after it a key.
TEST(KeyDecoder, PipedKeysTakeEscapeAsEscapeUnlessAKeysSequenceFollows) {
  // A control string shows the difference: from a terminal, the bytes from Escape and ']' up to
  // the bell are one key, but here "\x1b]x\x07" is four, the bell arriving as code 7.
  const KeysCase cases[] = {
      {"Escape then a letter", "AB\x1bTO", {'A', 'B', KeyEscape, 'T', 'O'}},
      {"Escape then a digit", "\x1b" "5", {KeyEscape, '5'}},
      {"Escape then Enter", "\x1b\r", {KeyEscape, KeyEnter}},
      {"two Escapes", "\x1b\x1b", {KeyEscape, KeyEscape}},
      {"Escape then what would be a control string", "\x1b]x\x07", {KeyEscape, ']', 'x', 7}},
      {"Escape then what would be a character-set escape", "\x1b(B", {KeyEscape, '(', 'B'}},
      {"cursor up is still one key", "\x1b[Aq", {KeyNoCharacter, 'q'}},
      {"SS3 F1 is still one key", "\x1bOPq", {KeyNoCharacter, 'q'}},
      {"Linux console F3", "\x1b[[C", {KeyNoCharacter}},
      {"a lone Escape at the end", "q\x1b", {'q', KeyEscape}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeAll(c.Bytes, KeyBytes::Piped), c.Codes) << c.Name;
  // From a terminal the same bytes stay Alt and a key.
  EXPECT_EQ(DecodeAll("AB\x1bTO"), (std::vector<int>{'A', 'B', KeyNoCharacter, 'O'}));
}

struct WaitCase {
  const char* Name;
  std::string Bytes;
  int CodeWhenNothingFollows;
};

TEST(KeyDecoder, TheStartOfAKeyWaitsWhileMoreMayComeAndIsOneKeyAfter) {
  const WaitCase cases[] = {
      {"Escape", "\x1b", KeyEscape},
      {"CSI introducer", "\x1b[", KeyNoCharacter},
      {"CSI parameters", "\x1b[1;5", KeyNoCharacter},
      {"SS3 introducer", "\x1bO", KeyNoCharacter},
      {"SS3 and a modifier", "\x1bO5", KeyNoCharacter},
      {"Linux console function key introducer", "\x1b[[", KeyNoCharacter},
      {"OSC without its end", "\x1b]11;rgb", KeyNoCharacter},
      {"DCS whose ST is cut", "\x1bPx\x1b", KeyNoCharacter},
      {"character-set escape", "\x1b(", KeyNoCharacter},
      {"UTF-8 lead byte", "\xc3", '?'},
      {"carriage return whose line feed may follow", "\r", KeyEnter},
  };
  for (const auto& c : cases) {
    auto* bytes = reinterpret_cast<const uint8_t*>(c.Bytes.data());
    // Consumed 0 means that the caller should wait and ask again with more bytes, so Code is not
    // checked here.
    DecodedKey waiting = DecodeKey(bytes, c.Bytes.size(), true);
    EXPECT_EQ(waiting.Consumed, 0u) << c.Name;
    // The same bytes with only the flag changed. All of them must go into one key: "\x1b[1;5" is
    // five bytes and one code, not an Escape followed by four typed characters.
    DecodedKey late = DecodeKey(bytes, c.Bytes.size(), false);
    EXPECT_EQ(late.Consumed, c.Bytes.size()) << c.Name;
    EXPECT_EQ(late.Code, c.CodeWhenNothingFollows) << c.Name;
  }
}

TEST(KeyDecoder, WholeKeysDoNotWaitForMore) {
  // The number is the length of the first key alone. In "\x1b[A\x1b" the second Escape may start
  // something but does not hold back the three-byte arrow; in "\rq" the 'q' settles that no line
  // feed follows, so the return goes alone, whereas a lone "\r" waits.
  const std::pair<std::string, size_t> cases[] = {{"q", 1}, {"\x1b[A", 3}, {"\x1b[A\x1b", 3}, {"\xc3\xa9", 2}, {"\r\n", 2}, {"\rq", 1}};
  for (const auto& [text, consumed] : cases) {
    DecodedKey key = DecodeKey(reinterpret_cast<const uint8_t*>(text.data()), text.size(), true);
    EXPECT_EQ(key.Consumed, consumed) << text;
  }
}

TEST(KeyDecoder, EveryGlyphOfTheUpperCodePageTypesAsItself) {
  // A round trip through the code page: 130 becomes the two bytes C3 A9 and must come back as 130.
  // The loop ends at 254, so 255 is not covered.
  for (int c = 128; c < 255; ++c) {
    std::string glyph = Cp437ToUtf8(static_cast<uint8_t>(c));
    auto* bytes = reinterpret_cast<const uint8_t*>(glyph.data());
    DecodedKey key = DecodeKey(bytes, glyph.size(), false);
    EXPECT_EQ(key.Consumed, glyph.size()) << c;
    EXPECT_EQ(key.Code, c) << glyph;
  }
}
