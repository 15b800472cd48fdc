/*
 * Checks how number tokens are parsed, how reals round to the six-byte format, how numbers are
 * laid out in fields, and how keys, lines and numbers are read. The parsers are called on strings
 * directly, while the input tests hand HeadlessStart a script of keys that the read functions then
 * use up in order, echoing to the text screen. A read that finds the script used up throws
 * ProgramStop, so asking for too much input ends in an error instead of a wait.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "shared/Console.h"
#include "pc/RunError.h"
#include "pc/TextScreen.h"
#include "frontends/headless/Headless.h"
#include "support/TestSupport.h"

// Decimal tokens must fit a signed 32-bit integer, but hex ones may fill all 32 bits and are then
// read as signed: $FFFFFFFF is -1, while $100000000 needs a 33rd bit and is refused.
TEST(Console, IntegerTokens) {
  struct Case {
    const char* Token;
    bool Valid;
    int32_t Value;
  } cases[] = {{"0", true, 0},           {"42", true, 42},          {"+7", true, 7},
               {"-7", true, -7},         {"$40", true, 64},         {"$ff", true, 255},
               {"-$10", true, -16},      {"$FFFFFFFF", true, -1},   {"2147483647", true, INT32_MAX},
               {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0}, {"$100000000", false, 0},
               {"1.5", false, 0},        {"abc", false, 0},         {"$", false, 0},
               {"+", false, 0},          {"12abc", false, 0},       {"", false, 0}};
  for (const Case& c : cases) {
    // No case expects 12345, so a parser that reports success without storing a value is caught.
    int32_t value = 12345;
    EXPECT_EQ(ParseInteger(c.Token, value), c.Valid) << c.Token;
    if (c.Valid) {
      EXPECT_EQ(value, c.Value) << c.Token;
    }
  }
}

// Digits may be missing on one side of the point but not on both, and an exponent mark needs
// digits after it.
TEST(Console, RealTokens) {
  struct Case {
    const char* Token;
    bool Valid;
    double Value;
  } cases[] = {{"1.25", true, 1.25}, {"-1", true, -1}, {"3", true, 3},     {"2e-1", true, 0.2},
               {"1.5E+2", true, 150}, {".5", true, 0.5}, {"5.", true, 5},  {"abc", false, 0},
               {"1.5abc", false, 0},  {"1e", false, 0},  {"$40", false, 0}, {"-", false, 0},
               {".", false, 0},       {"1..2", false, 0}};
  for (const Case& c : cases) {
    double value = -99;
    EXPECT_EQ(ParseReal(c.Token, value), c.Valid) << c.Token;
    if (c.Valid) {
      EXPECT_DOUBLE_EQ(value, c.Value) << c.Token;
    }
  }
}

TEST(Console, SixByteRealRounding) {
  double stored;
  // Exact values stay exact.
  for (double v : {0.0, 1.0, 1.25, 2.0, -0.5}) {
    ASSERT_TRUE(ToReal48(v, stored));
    EXPECT_EQ(stored, v);
  }
  // 1 + 2^-41 is a half of the last place: away from zero gives 1 + 2^-39.
  ASSERT_TRUE(ToReal48(1.0 + std::ldexp(1.0, -40), stored));
  // Between 1 and 2 the last place is 2^-39, so an extra 2^-40 is exactly half of it and rounds
  // away from zero, for either sign; 2^-41 is a quarter and is dropped.
  EXPECT_EQ(stored, 1.0 + std::ldexp(1.0, -39));
  ASSERT_TRUE(ToReal48(-(1.0 + std::ldexp(1.0, -40)), stored));
  EXPECT_EQ(stored, -(1.0 + std::ldexp(1.0, -39)));
  // Below a half it goes down.
  ASSERT_TRUE(ToReal48(1.0 + std::ldexp(1.0, -41), stored));
  EXPECT_EQ(stored, 1.0);
  // Too small becomes 0; too large does not fit.
  ASSERT_TRUE(ToReal48(1e-40, stored));
  EXPECT_EQ(stored, 0.0);
  // -0.0 compares equal to 0.0, so the sign bit has to be looked at separately.
  ASSERT_TRUE(ToReal48(-1e-40, stored));
  EXPECT_FALSE(std::signbit(stored));  // no negative zero to show as -0.000
  EXPECT_TRUE(ToReal48(1e38, stored));
  EXPECT_FALSE(ToReal48(1e39, stored));
  EXPECT_FALSE(ToReal48(HUGE_VAL, stored));
}

// The width is a minimum: 7 in 3 places is padded on the left, while 12345 in 3 and 1.000 in 4 are
// written whole.
TEST(Console, WriteNumberAndRealFields) {
  TsReset();
  WriteNumber(-42), TsWrite("|"), WriteNumber(7, 3), TsWrite("|"), WriteNumber(12345, 3), TsWrite("|");
  WriteReal(1.0, 4, 3), TsWrite("|"), WriteReal(0.5, 7, 2), TsWrite("|"), WriteReal(256, 3, 0), TsWrite("|");
  WriteReal(2, 3, 0);
  EXPECT_EQ(ScreenRow(1), "-42|  7|12345|1.000|   0.50|256|  2");
}

class ConsoleInputTest : public WorkFolderTest {};

TEST_F(ConsoleInputTest, NumberInputSkipsEmptyLinesAndDiscardsTheRest) {
  HeadlessStart("\r   \r\t 17 rest of line\r9\r");
  // Passes over the empty line and the blank one, takes 17 and drops the rest of its line, so the
  // next read starts at 9.
  EXPECT_EQ(ReadInteger(), 17);
  EXPECT_EQ(ReadInteger(), 9);
  EXPECT_THROW(ReadInteger(), ProgramStop);  // the script ran out
}

TEST_F(ConsoleInputTest, EndOfFileKeyBeforeANumberGivesZero) {
  HeadlessStart("\r\x1a");
  EXPECT_EQ(ReadReal(), 0.0);
}

TEST_F(ConsoleInputTest, InputThatRunsOutStopsWithCodeThree) {
  HeadlessStart("");
  ProgramStop stop = StopOf([&] { ReadKey(); });
  EXPECT_EQ(stop.Code, 3);
  EXPECT_FALSE(stop.Message.empty());
}

// However long the bad number typed, the message quotes its first 40 characters.
TEST_F(ConsoleInputTest, ABadNumberIsQuotedUpToFortyCharacters) {
  // Exactly 40 characters, the longest text quoted whole; one more brings the three dots.
  const std::string forty = "1x" + std::string(38, '7');
  const struct {
    std::string Typed, Quoted;
  } cases[] = {{"1x", "\"1x\""}, {forty, "\"" + forty + "\""}, {forty + "8", "\"" + forty + "...\""},
               {forty + std::string(60000, '9'), "\"" + forty + "...\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed.size());
    HeadlessStart(c.Typed + "\r");
    ProgramStop stop = StopOf([] { ReadInteger(); });
    EXPECT_EQ(stop.Code, ErrorInvalidNumber);
    EXPECT_EQ(stop.Message, "Runtime error 106: invalid numeric format: " + c.Quoted);
  }
}

TEST_F(ConsoleInputTest, ReadLineEchoesAndCuts) {
  HeadlessStart("abcdefghijklmnop\r");
  // The limit of 12 cuts the returned text, not the typing: all 16 letters reach the screen.
  EXPECT_EQ(ReadLine(12), "abcdefghijkl");
  EXPECT_EQ(ScreenRow(1), "abcdefghijklmnop");  // everything typed was echoed
  EXPECT_EQ(TextScreen.CursorRow, 2);
}

TEST_F(ConsoleInputTest, ReadKeyFoldsNothingItself) {
  HeadlessStart("a\x1bOP\x1b");
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);   // F1 as one key without a character
  EXPECT_EQ(ReadKey(), 27);  // a lone Escape
  EXPECT_EQ(UpCase('a'), 'A');
  EXPECT_EQ(UpCase('z'), 'Z');
  EXPECT_EQ(UpCase('1'), '1');
  EXPECT_EQ(UpCase(0xE4), 0xE4);
}

TEST(Console, FieldsWiderThanAnyNumber) {
  TsReset();
  WriteNumber(-5, 40), TsWrite("|");
  EXPECT_EQ(ScreenRow(1), std::string(38, ' ') + "-5|");
  TsReset();
  WriteReal(0.25, 60, 2), TsWrite("|"), WriteReal(-1.5, 0, 1);
  EXPECT_EQ(ScreenRow(1), std::string(56, ' ') + "0.25|-1.5");
}

TEST_F(ConsoleInputTest, ReadLineKeepsTheEchoInStepWithTheLine) {
  // Ctrl-G takes no cell on the screen, so it is not taken into the line either.
  HeadlessStart("ab\x07\bc\x1b[D\r");
  // The backspace must take off the b. Had Ctrl-G been kept in the line, the backspace would have
  // removed that instead and left "abc". The left arrow adds nothing.
  EXPECT_EQ(ReadLine(12), "ac");
  EXPECT_EQ(ScreenRow(1), "ac");
}

// A typed line holds 255 characters: keys past them are neither taken nor echoed,
// and a backspace then takes off the 255th.
TEST_F(ConsoleInputTest, ATypedLineTakesAtMost255Characters) {
  const struct {
    size_t Typed, Taken;
  } cases[] = {{254, 254}, {255, 255}, {256, 255}, {400, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    std::string typed;
    for (size_t i = 0; i < c.Typed; ++i) typed += static_cast<char>('a' + i % 26);
    // The line is typed twice, the second time with a backspace: after 400 keys it leaves 254
    // characters, so the surplus keys were dropped, not held back.
    HeadlessStart(typed + "\r" + typed + "\b\r");
    EXPECT_EQ(ReadLine(1000), typed.substr(0, c.Taken));
    // The echo wraps at 80 columns, so its rows are joined; this has to happen before the second
    // line is echoed too.
    std::string echoed;
    for (const std::string& row : Transcript()) echoed += row;
    EXPECT_EQ(echoed, typed.substr(0, c.Taken));
    EXPECT_EQ(ReadLine(1000), typed.substr(0, c.Taken - 1));
  }
}

TEST_F(ConsoleInputTest, ANumberIsFoundWhereverItStartsOnItsLine) {
  // Longer than the 255 characters a typed line holds, so the number starts beyond that limit.
  const std::string blanks(260, ' '), zeros(260, '0');
  struct Case {
    std::string Typed;
    bool Real;
    double Value;
  } cases[] = {{blanks + "64\r", false, 64},
               {zeros + "64\r", false, 64},
               {"\t\x01" + blanks + "$40 and the rest of the line\r", false, 64},
               {blanks + "\r" + blanks + "\r 12" + blanks + "x\r", false, 12},
               {blanks + "0.5e1\r", true, 5},
               {zeros + "1.25\r", true, 1.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Typed.substr(c.Typed.size() - 12)));
    HeadlessStart(c.Typed);
    // Missing the number would use up the script and throw; catching that here fails this case and
    // lets the later ones run.
    try {
      EXPECT_DOUBLE_EQ(c.Real ? ReadReal() : ReadInteger(), c.Value);
    } catch (const ProgramStop& stop) {
      ADD_FAILURE() << "still waiting: " << stop.Message;
    }
  }
}
