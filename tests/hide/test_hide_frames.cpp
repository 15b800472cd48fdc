// Several depth maps: one animated GIF whose frames are the stereograms each map
// gives alone, or a numbered file for each; standard output as a file would be.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hide/HideTestSupport.h"

namespace {

class HideFramesTest : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    WriteFileBytes("PT1.BMP", PatternBmp(100, 11));
  }

  // The recipe's frames: a blurred white ball moving along a black picture, drawn by ImageMagick.
  static std::vector<std::string> BallFrames(int count) {
    std::vector<std::string> names;
    for (int k = 1; k <= count; ++k) {
      const std::string name = "ball" + std::to_string(k) + ".png";
      const int x = 40 + 12 * k;
      std::string ignored;
      EXPECT_TRUE(RunCommand("convert -size 160x90 xc:black -fill white -draw 'circle " + std::to_string(x) + ",45 " +
                                 std::to_string(x) + ",70' -blur 0x3 " + name + " 2>&1",
                             ignored))
          << ignored;
      names.push_back(name);
    }
    return names;
  }
};

TEST_F(HideFramesTest, EightMapsMakeALoopingGifOfTheirEightStereograms) {
  const std::vector<std::string> frames = BallFrames(8);
  std::vector<std::string> arguments = {"--delay", "80", "--palette", "random:4", "--seed", "99"};
  arguments.insert(arguments.end(), frames.begin(), frames.end());
  arguments.push_back("ball.gif");
  const ProcessEnd end = RunHide(arguments);
  ASSERT_EQ(end.Code, 0) << end.Err;
  EXPECT_EQ(end.Err, "");  // standard error is no terminal: no progress line

  std::string eachFrame;  // eight frames, 8 hundredths of a second each, all of the picture's size
  for (int k = 0; k < 8; ++k) eachFrame += "8 8 160 90|";
  EXPECT_EQ(Identify("ball.gif", "%n %T %W %H|"), eachFrame);
  std::string verbose;
  RunCommand("identify -verbose ball.gif", verbose);
  EXPECT_NE(verbose.find("Iterations: 0"), std::string::npos) << "the GIF does not loop forever";
  const std::vector<uint8_t> gif = ReadFileBytes("ball.gif");
  EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");

  std::vector<uint8_t> previous;
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k + 1));
    const ProcessEnd alone = RunHide({"--palette", "random:4", "--seed", "99", frames[k], "ALONE.BMP"});
    ASSERT_EQ(alone.Code, 0) << alone.Err;
    const std::vector<uint8_t> expected = DecodedRgb("ALONE.BMP");
    ASSERT_EQ(expected.size(), 3u * 160 * 90);
    EXPECT_TRUE(DecodedRgb("ball.gif", k) == expected);
    EXPECT_NE(expected, previous) << "the ball does not move";
    previous = expected;
  }

  std::filesystem::rename("ball.gif", "first.gif");
  ASSERT_EQ(RunHide(arguments).Code, 0);
  EXPECT_TRUE(ReadFileBytes("ball.gif") == ReadFileBytes("first.gif")) << "the same command gave other bytes";

  // The same animation to standard output, for a pipe.
  std::vector<std::string> piped = arguments;
  piped.back() = "-";
  piped.insert(piped.begin(), {"--format", "gif"});
  const ProcessEnd out = RunHide(piped);
  ASSERT_EQ(out.Code, 0) << out.Err;
  EXPECT_TRUE(std::vector<uint8_t>(out.Out.begin(), out.Out.end()) == gif);
}

TEST_F(HideFramesTest, ASeriesNumbersItsFilesInOrder) {
  std::filesystem::create_directory("frames");
  std::vector<std::string> arguments;
  for (int k = 1; k <= 10; ++k) {
    const std::string name = "D" + std::to_string(k) + ".BMP";
    WriteFileBytes(name, DepthMapBmp(DiscHeights(70, 30, 10 + 5 * k, 15, 9, 16)));
    arguments.push_back(name);
  }
  for (const char* ending : {"bmp", "png"}) {
    SCOPED_TRACE(ending);
    std::vector<std::string> series = arguments;
    series.push_back(std::string("frames/frame #.") + ending);
    const ProcessEnd end = RunHide(series);
    ASSERT_EQ(end.Code, 0) << end.Err;
    for (int k = 1; k <= 10; ++k) {
      const std::string number = (k < 10 ? "0" : "") + std::to_string(k);
      const std::string alone = std::string("ALONE.") + ending;
      ASSERT_EQ(RunHide({arguments[k - 1], alone}).Code, 0);
      EXPECT_TRUE(ReadFileBytes("frames/frame " + number + "." + ending) == ReadFileBytes(alone)) << k;
    }
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("frames"), {}), 20);

  // One map: its # is its number all the same, so a script's names need no case of their own.
  ASSERT_EQ(RunHide({"D3.BMP", "one#.png"}).Code, 0);
  EXPECT_TRUE(std::filesystem::exists("one1.png"));
}

TEST_F(HideFramesTest, StandardOutputGetsTheFilesBytes) {
  WriteFileBytes("DEPTH.BMP", DepthMapBmp(DiscHeights(70, 30, 30, 15, 9, 16)));
  for (const char* format : {"bmp", "png", "gif"}) {
    SCOPED_TRACE(format);
    const std::string file = std::string("OUT.") + format;
    ASSERT_EQ(RunHide({"DEPTH.BMP", file}).Code, 0);
    const ProcessEnd end = RunHide({"--format", format, "DEPTH.BMP", "-"});
    ASSERT_EQ(end.Code, 0) << end.Err;
    EXPECT_TRUE(std::vector<uint8_t>(end.Out.begin(), end.Out.end()) == ReadFileBytes(file));
  }
}

}  // namespace
