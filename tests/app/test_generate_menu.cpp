// The generate command from the menu: G then I, P and C each write their
// standard file and come back to the menu; the header written is the size the
// next video-mode question shows; a file that cannot be written is run-time
// error 101 with graphics left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/GraphicsKernel.h"
#include "shared/Globals.h"
#include "support/ProgramSupport.h"

namespace {

class GenerateMenuTest : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    WritePatternFile("PT1.BMP", 100);
  }
};

TEST_F(GenerateMenuTest, GThenIPAndCWriteTheThreeStandardFiles) {
  // Mode 0: Torus and the closing key; mode 3; mode 6; lower-case keys as well.
  const ProgramEnd end = RunScript("GI0\rT\rgp3\rgC6\rq");
  EXPECT_EQ(end.Code, 0);
  EXPECT_EQ(ReadFileBytes("VELTOR.BMP").size(), 1078u + 320 * 200);
  EXPECT_EQ(ReadFileBytes("PTVELTOR.BMP").size(), 11078u);
  const std::vector<uint8_t> map = ReadFileBytes("VELTOR.MAP");
  EXPECT_EQ(std::count(map.begin(), map.end(), '\n'), 256);
  EXPECT_FALSE(Graphics.Open);
  EXPECT_EQ(ScreenRow(24), "See the file VELTOR.DOC for more information");
}

TEST_F(GenerateMenuTest, NextVideoModeQuestionShowsTheFileGeneratedLast) {
  struct Case {
    const char* Keys;
    const char* Size;
  };
  const Case cases[] = {{"GP0\r", "100x100x256"}, {"GI1\rT\r", "640x400x256"}, {"GI0\rx\rGP2\r", "100x100x256"},
                        {"GP2\rGI5\rx\rGC2\r", "640x350x256"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    // The script ends at the next question, which stops the run there.
    const ProgramEnd end = RunScript(std::string(c.Keys) + "GC");
    EXPECT_EQ(end.Code, ExitInputEnded);
    EXPECT_EQ(ScreenRow(1), std::string("Current Picture Size: ") + c.Size);
    EXPECT_STREQ(Settings.InputName, "TORUS.BMP");
    EXPECT_STREQ(Settings.PatternName, "PT1.BMP");
    EXPECT_STREQ(Settings.ColorMapName, "KOR1.MAP");
  }
}

// A name the generator cannot write: a folder stands there.
TEST_F(GenerateMenuTest, GeneratorsThatCannotWriteStopWithAFailedWrite) {
  struct Case {
    const char* Keys;
    const char* Name;
  };
  for (const Case& c : {Case{"GI2\rT\rq", "VELTOR.BMP"}, Case{"GP2\rq", "PTVELTOR.BMP"}, Case{"GC2\rq", "VELTOR.MAP"}}) {
    SCOPED_TRACE(c.Name);
    std::filesystem::create_directory(c.Name);
    const ProgramEnd end = RunScript(c.Keys);
    EXPECT_EQ(end.Code, ErrorDiskWrite);
    EXPECT_EQ(end.Message.rfind("Runtime error 101", 0), 0u) << end.Message;
    EXPECT_FALSE(Graphics.Open);
    EXPECT_TRUE(std::filesystem::is_directory(c.Name));
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"PT1.BMP", c.Name}));
    std::filesystem::remove(c.Name);
  }
}

}  // namespace
