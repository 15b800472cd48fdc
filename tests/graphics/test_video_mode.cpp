#include <gtest/gtest.h>

#include "app/Globals.h"
#include "graphics/Graphics.h"
#include "pc/GraphicsKernel.h"
#include "pc/RunError.h"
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
               {800, 600, 24, "Current Picture Size: 800x600x16777216"}};
  for (const Case& c : cases) {
    BitmapInfoHeader info{};
    info.biWidth = c.Width, info.biHeight = c.Height, info.biBitCount = c.Bits;
    std::string screen = QuestionFor(info);
    EXPECT_EQ(screen.substr(0, screen.find('\n')), c.Line);
  }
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
  try {
    OpenGraphics();
    FAIL();
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.Code, 106);
  }
}

TEST_F(VideoModeTest, BeepIsA550HertzToneOf200Milliseconds) {
  HeadlessStart("");
  Beep();
  EXPECT_EQ(Headless.Tones, (std::vector<int>{550, 0}));
  EXPECT_EQ(Headless.DelayMilliseconds, 200);
}
