// Raw bytes into the key queue, as every front end hands them over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/KeyIntake.h"
#include "pc/Keyboard.h"
#include "pc/RunError.h"
#include "support/TestSupport.h"

// Empties the queue while reading it, oldest key first, so a second call straight after would
// return nothing.
static std::vector<int> Queued() {
  std::vector<int> keys;
  while (!KbEmpty()) keys.push_back(KbPop());
  return keys;
}

// Consumed counts bytes and can exceed what the keys account for, since a terminal's reply is
// taken but queues nothing. The size of Keys is also the expected count of keys taken.
struct IntakeCase {
  const char* Name;
  std::string Bytes;
  bool MoreMayCome;
  size_t MaxKeys;
  size_t Consumed;
  std::vector<int> Keys;
};

TEST(KeyIntake, WholeKeysAreQueuedAndTheStartOfOneIsLeft) {
  // Minus one converted to size_t is its largest value, so the limit never takes effect in the
  // cases that use it.
  const size_t all = static_cast<size_t>(-1);
  // The reply followed by 'z' has a limit of one: the six reply bytes go without using it up, then
  // 'z' does, seven bytes in all.
  const IntakeCase cases[] = {
      {"letters", "ab", false, all, 2, {'a', 'b'}},
      {"one key at a time", "ab", false, 1, 1, {'a'}},
      {"a sequence still coming is left", "q\x1b[", true, all, 1, {'q'}},
      {"a cut sequence once nothing more comes", "q\x1b[", false, all, 3, {'q', KeyNoCharacter}},
      {"device attributes are no key", "\x1b[?62;4c" "x", false, all, 9, {'x'}},
      {"graphics attributes are no key", "\x1b[?1;0;256S", false, all, 11, {}},
      {"a kitty graphics answer is no key", "\x1b_Gi=31;OK\x1b\\" "y", false, all, 13, {'y'}},
      {"a reply does not count as a key", "\x1b[?62c" "z", false, 1, 7, {'z'}},
      {"an arrow is a key", "\x1b[A", false, all, 3, {KeyNoCharacter}},
  };
  for (const IntakeCase& c : cases) {
    // The queue is shared state that outlives a test, so keys left by an earlier one would
    // otherwise come out first.
    KbClear();
    TakenKeys taken = KbTakeBytes(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size(),
                                  c.MoreMayCome, c.MaxKeys);
    EXPECT_EQ(taken.Consumed, c.Consumed) << c.Name;
    EXPECT_EQ(taken.Keys, c.Keys.size()) << c.Name;
    EXPECT_EQ(Queued(), c.Keys) << c.Name;
  }
}

TEST(KeyIntake, CtrlCStopsOnceTheKeysBeforeItAreQueued) {
  KbClear();
  const std::string bytes = "a\x03z";
  // No count comes back from a call that stops, so the queue has to show how far it got.
  ProgramStop stop = StopOf([&] { KbTakeBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false); });
  EXPECT_EQ(stop.Code, ExitOnInterrupt);
  EXPECT_EQ(Queued(), (std::vector<int>{'a'})) << "nothing after the Ctrl-C is taken";
}

// Typed text is characters only: what would be a sequence or a terminal's reply in
// a terminal's bytes is its characters here, and a character the code page lacks is '?'.
TEST(KeyIntake, TypedTextIsACharacterAKeyInTheCodePage) {
  const struct {
    const char* Name;
    std::string Text;
    std::vector<int> Keys;
  } cases[] = {
      {"letters", "aZ", {'a', 'Z'}},
      {"a letter of the code page", "\xc3\xa9", {130}},
      {"a character it lacks", "\xe2\x82\xac", {'?'}},
      {"three bytes from E0", "\xe0\xa4\x85" "x", {'?', 'x'}},
      {"four bytes", "\xf0\x9f\x98\x80" "x", {'?', 'x'}},
      {"a character cut at the end", "x\xc3", {'x', '?'}},
      {"a stray continuation byte", "\x80y", {'?', 'y'}},
      {"no arrow in text", "\x1b[A", {27, '[', 'A'}},
      {"no reply in text", "\x1b[?62c", {27, '[', '?', '6', '2', 'c'}},
  };
  for (const auto& c : cases) {
    KbClear();
    KbTakeText(c.Text);
    EXPECT_EQ(Queued(), c.Keys) << c.Name;
  }
  // These are code points, not UTF-8 bytes: 0xE9 is the letter written C3 A9 in the table above,
  // and both give 130.
  const std::pair<uint32_t, int> characters[] = {{'q', 'q'}, {0xE9, 130}, {0x2591, 176}, {0x20AC, '?'}};
  for (auto [codePoint, key] : characters) {
    KbClear();
    KbTakeCharacter(codePoint);
    // Braces make a vector holding the one key; parentheses would make one of that many zeros.
    EXPECT_EQ(Queued(), std::vector<int>{key}) << codePoint;
  }
  KbClear();
  ProgramStop stop = StopOf([] { KbTakeText("a\x03z"); });
  EXPECT_EQ(stop.Code, ExitOnInterrupt);
  EXPECT_EQ(Queued(), (std::vector<int>{'a'}));
}
