// The real binary with keys from standard input, as scripts and CI run it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/ProgramSupport.h"

class ScriptedBinaryTest : public WorkFolderTest {
 protected:
  using Result = BinaryEnd;
  static Result Run(const std::string& keys, const std::string& arguments = "") { return RunBinary(keys, arguments); }
};

static int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST_F(ScriptedBinaryTest, QuitPrintsTheMenuAndEndsWithZero) {
  WritePatternFile("PT1.BMP", 100);
  Result r = Run("q");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(CountLines(r.Out), 25);
  EXPECT_NE(r.Out.find("\nPattern: PT1.BMP                  Repeat Scale: 100\n"), std::string::npos);
  EXPECT_EQ(r.Out.find(" \n"), std::string::npos);  // trailing blanks trimmed
  EXPECT_EQ(r.Err, "");
}

TEST_F(ScriptedBinaryTest, RunTimeErrorsAndInputRunningOut) {
  // No screen was ever drawn: only the error, naming the folder and where the start-up files are.
  Result missing = Run("q");
  EXPECT_EQ(missing.Code, 2);
  EXPECT_EQ(missing.Err.rfind("Runtime error 2", 0), 0u);
  EXPECT_NE(missing.Err.find("(in " + std::filesystem::current_path().string() + ")"), std::string::npos);
  std::string built = std::filesystem::path(VELTOR_BINARY).parent_path().string() + "/work";
  EXPECT_NE(missing.Err.find("the start-up files PT1.BMP, TORUS.BMP and KOR1.MAP are in " + built + "; copy them here"),
            std::string::npos) << missing.Err;
  EXPECT_NE(missing.Err.find("scripts/run.sh"), std::string::npos);
  EXPECT_EQ(CountLines(missing.Err), 1);
  EXPECT_EQ(missing.Out, "");

  WriteFileBytes("PT1.BMP", std::vector<uint8_t>(20, 'B'));
  EXPECT_EQ(Run("q").Code, 100);

  WritePatternFile("PT1.BMP", 100);
  Result notNumber = Run("Zabc\n");
  EXPECT_EQ(notNumber.Code, 106);
  EXPECT_EQ(notNumber.Err.rfind("Runtime error 106", 0), 0u);
  EXPECT_NE(notNumber.Out.find("Set Z-Scale (0..2): abc"), std::string::npos);

  Result ranOut = Run("z");
  EXPECT_EQ(ranOut.Code, 3);
  EXPECT_NE(ranOut.Err.find("a number was awaited"), std::string::npos) << ranOut.Err;
  EXPECT_NE(ranOut.Out.find("Set Z-Scale (0..2):"), std::string::npos);
}

TEST_F(ScriptedBinaryTest, HelpAndVersionAnswerAtOnceOtherArgumentsAreIgnored) {
  WritePatternFile("PT1.BMP", 100);
  struct Case {
    const char* Arguments;
    const char* Shows;  // on standard output
  } cases[] = {{"--help", "The manual: man veltor, and VELTOR.DOC"},
               {"--version", "veltor 1.0\n"},
               {"somefile --help", "Keys at the main menu"},
               {"-x TORUS.BMP", "See the file VELTOR.DOC for more information"}};  // the menu, as without
  for (const Case& c : cases) {
    Result r = Run("q", c.Arguments);
    EXPECT_EQ(r.Code, 0) << c.Arguments;
    EXPECT_NE(r.Out.find(c.Shows), std::string::npos) << c.Arguments << ":\n" << r.Out;
    EXPECT_EQ(r.Err, "") << c.Arguments;
  }
  // The help is one screen.
  EXPECT_LE(CountLines(Run("", "--help").Out), 24);
}

TEST_F(ScriptedBinaryTest, APictureOfAnotherFormatIsRefusedForWhatItIs) {
  WritePatternFile("PT1.BMP", 100);
  std::string made;
  ASSERT_TRUE(RunCommand("convert -size 40x20 gradient: MINE.PNG", made)) << "ImageMagick made no PNG";
  // No key follows the refusal, so the screen that waits for one is the one printed.
  Result r = Run("CIMINE.PNG\rH");
  EXPECT_EQ(r.Code, 3) << r.Err;
  EXPECT_NE(r.Out.find("Not done: MINE.PNG is a PNG picture, not a BMP: convert it with veltor-depthmap\n"),
            std::string::npos)
      << r.Out;
}
