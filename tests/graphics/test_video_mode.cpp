#include <gtest/gtest.h>

#include <cmath>

#include "shared/Globals.h"
#include "graphics/Graphics.h"
#include "pc/GraphicsKernel.h"
#include "pc/RunError.h"
#include "frontends/headless/Headless.h"
#include "support/TestSupport.h"

class VideoModeTest : public WorkFolderTest {};

// The question as it stands on the text screen while the answer is awaited.
static std::string QuestionFor(const BitmapInfoHeader& info) {
  std::string screen;
  HeadlessStart("2\r", [&] {
    if (screen.empty()) screen = ScreenText();
  });
  ImageHeader.Info = info;
  OpenGraphics();
  return screen;
}

TEST_F(VideoModeTest, QuestionLinesShowTheLastPictureSize) {
  BitmapInfoHeader none{};
  EXPECT_EQ(QuestionFor(none).substr(0, QuestionFor(none).find("\n\n")),
            "Current Picture Size: 0x0x  1\n"
            "Which Video Mode would you like to use?\n"
            "(0)   320x200x256\n"
            "(1)   640x400x256\n"
            "(2)   640x480x256\n"
            "(3)   800x600x256\n"
            "(4)  1024x768x256\n"
            "(5)   640x350x256\n"
            "(6) 1280x1024x256\n"
            ">");
  struct Case {
    int32_t Width, Height;
    uint16_t Bits;
    const char* Line;
  } cases[] = {{640, 480, 8, "Current Picture Size: 640x480x256"},
               {16, 9, 4, "Current Picture Size: 16x9x 16"},
               {3, -2, 1, "Current Picture Size: 3x-2x  2"},
               {800, 600, 24, "Current Picture Size: 800x600x16777216"},
               {7, 5, 32, "Current Picture Size: 7x5x4294967296"},
               {2, 1, 64, "Current Picture Size: 2x1x18446744073709551616"}};
  for (const Case& c : cases) {
    BitmapInfoHeader info{};
    info.biWidth = c.Width, info.biHeight = c.Height, info.biBitCount = c.Bits;
    std::string screen = QuestionFor(info);
    EXPECT_EQ(screen.substr(0, screen.find('\n')), c.Line);
  }
}

// The last n decimal digits of 2^bits (n at most 18), by repeated doubling modulo 10^n.
static std::string LastDigitsOfPowerOfTwo(unsigned bits, int n) {
  uint64_t modulus = 1;
  for (int i = 0; i < n; ++i) modulus *= 10;
  uint64_t value = 1;
  for (unsigned i = 0; i < bits; ++i) value = value * 2 % modulus;
  std::string digits = std::to_string(value);
  return std::string(static_cast<size_t>(n) - digits.size(), '0') + digits;
}

// The screen rows above the question's second line, joined: the size line as it wrapped.
static std::string SizeLineOf(const std::string& screen) {
  const std::string second = "Which Video Mode would you like to use?\n";
  std::string joined;
  for (size_t at = 0; at < screen.find(second);) {
    const size_t end = screen.find('\n', at);
    joined += screen.substr(at, end - at);
    at = end + 1;
  }
  return joined;
}

TEST_F(VideoModeTest, HugeColourCountsTakeTheRoomTheyNeed) {
  // 2^2000 has 603 digits: the line wraps over eight rows and is whole on the screen.
  BitmapInfoHeader info{};
  info.biWidth = 1, info.biHeight = 1, info.biBitCount = 2000;
  std::string line = SizeLineOf(QuestionFor(info));
  const std::string prefix = "Current Picture Size: 1x1x";
  ASSERT_EQ(line.substr(0, prefix.size()), prefix);
  const std::string count = line.substr(prefix.size());
  const auto digitCount = static_cast<size_t>(std::floor(2000 * std::log10(2.0))) + 1;
  ASSERT_EQ(count.size(), digitCount);
  EXPECT_EQ(count.find_first_not_of("0123456789"), std::string::npos);
  // Leading digits from the logarithm's fraction, trailing ones by modular doubling.
  const double mantissa = std::pow(10.0, 2000 * std::log10(2.0) - std::floor(2000 * std::log10(2.0)));
  EXPECT_EQ(count.substr(0, 10), std::to_string(static_cast<long long>(mantissa * 1e9)));
  EXPECT_EQ(count.substr(count.size() - 18), LastDigitsOfPowerOfTwo(2000, 18));

  // The largest bit count a header holds: 19729 digits scroll the screen, and the
  // question follows the last of them.
  info.biBitCount = 65535;
  line = SizeLineOf(QuestionFor(info));
  EXPECT_EQ(line.size(), 15 * 80 + (prefix.size() + 19729) % 80) << "sixteen rows of digits above the question";
  EXPECT_EQ(line.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(line.substr(line.size() - 18), LastDigitsOfPowerOfTwo(65535, 18));
}

TEST_F(VideoModeTest, EveryModeOpensAtItsSize) {
  const int expected[7][2] = {{319, 199}, {639, 399}, {639, 479}, {799, 599}, {1023, 767}, {639, 349}, {1279, 1023}};
  for (int mode = 0; mode < 7; ++mode) {
    HeadlessStart(std::to_string(mode) + "\r");
    RegisterGraphicsDriver();
    OpenGraphics();
    EXPECT_TRUE(Graphics.Open);
    EXPECT_EQ(GkMaxX(), expected[mode][0]) << mode;
    EXPECT_EQ(GkMaxY(), expected[mode][1]) << mode;
    EXPECT_EQ(Settings.VideoMode, mode);
    CloseGraphics();
    EXPECT_FALSE(Graphics.Open);
  }
}

TEST_F(VideoModeTest, AskedAgainAtEveryOpeningAndForAnswersOutsideTheModes) {
  int questions = 0;
  // A fresh question has nothing typed behind its prompt yet.
  HeadlessStart("7\r-1\r3\r3\r", [&] { questions += ScreenRow(10) == ">"; });
  OpenGraphics();
  EXPECT_EQ(GkMaxX(), 799);
  EXPECT_EQ(questions, 3);  // 7 and -1 asked the question again
  CloseGraphics();
  OpenGraphics();  // the same mode is asked for again, not remembered
  EXPECT_EQ(questions, 4);
  EXPECT_EQ(GkMaxX(), 799);
}

TEST_F(VideoModeTest, AnswerThatIsNotANumberIsRunTimeError106) {
  HeadlessStart("x\r");
  ProgramStop stop = StopOf([&] { OpenGraphics(); });
  EXPECT_EQ(stop.Code, 106);
}

TEST_F(VideoModeTest, BeepIsA550HertzToneOf200Milliseconds) {
  HeadlessStart("");
  Beep();
  EXPECT_EQ(Headless.Tones, (std::vector<int>{550, 0}));
  EXPECT_EQ(Headless.DelayMilliseconds, 200);
}
