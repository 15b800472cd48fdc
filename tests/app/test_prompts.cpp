#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/Console.h"
#include "app/Globals.h"
#include "pc/TextScreen.h"
#include "support/TestSupport.h"

class PromptTest : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    WritePatternFile("PT1.BMP", 100);
  }
};

TEST_F(PromptTest, EmptyNameAnswersGiveTheStandardFiles) {
  WritePatternFile("PTVELTOR.BMP", 64);  // the pattern prompt opens its file at once
  RunScript("CI\rCP\rCO\rCC\rq");
  EXPECT_STREQ(Settings.InputName, "VELTOR.BMP");
  EXPECT_STREQ(Settings.OutputName, "HIDDEN.BMP");
  EXPECT_STREQ(Settings.ColorMapName, "VELTOR.MAP");
}

TEST_F(PromptTest, EmptyPatternAnswerOpensTheStandardPattern) {
  WritePatternFile("PTVELTOR.BMP", 64);
  RunScript("CP\rq");
  EXPECT_STREQ(Settings.PatternName, "PTVELTOR.BMP");
  EXPECT_EQ(Settings.RepeatMax, 64);
}

TEST_F(PromptTest, NamesKeepTwelveCharactersAsTyped) {
  RunScript("CIabcdefghijklmno\rCO  lower.bmp\rq");
  EXPECT_STREQ(Settings.InputName, "abcdefghijkl");
  EXPECT_STREQ(Settings.OutputName, "  lower.bmp");
  EXPECT_EQ(ScreenRow(19).substr(0, 19), "Input: abcdefghijkl");
}

TEST_F(PromptTest, BackspaceEditsTheTypedName) {
  RunScript("COabX\bc.bmp\rq");
  EXPECT_STREQ(Settings.OutputName, "abc.bmp");
}

TEST_F(PromptTest, NamePromptShowsLabelQuestionAndListing) {
  WritePatternFile("PTONE.BMP", 50);
  WriteFileBytes("notes.txt", {1});
  std::string screen;
  RunScript("CPptone.bmp\rq", [&] {
    if (screen.empty() && ScreenRow(1).find("PT") != std::string::npos) screen = ScreenText();
  });
  // Both patterns are listed (the directory's order), each right-aligned in 14 columns, then 6 blanks.
  std::string first = screen.substr(0, screen.find('\n'));
  EXPECT_TRUE(first == "       PT1.BMP           PTONE.BMP" || first == "     PTONE.BMP             PT1.BMP")
      << first;
  EXPECT_NE(screen.find("\nBe sure to type the entire filename (e.g. VELTOR.BMP)\n"
                        "Standard files can be made with the (G)enerate feature in Main Menu\n\n"
                        "Current Pattern: PT1.BMP\nInput Pattern Filename (Default is PTVELTOR.BMP):"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("notes"), std::string::npos);
  EXPECT_STREQ(Settings.PatternName, "ptone.bmp");
  EXPECT_EQ(Settings.RepeatMax, 50);  // found whatever the case
  EXPECT_EQ(Settings.RepeatScale, 50);
}

TEST_F(PromptTest, PatternPromptResetsRepeatScaleToTheNewWidth) {
  WritePatternFile("PTWIDE.BMP", 100);
  RunScript("R64\rCPPTWIDE.BMP\rq");
  EXPECT_EQ(Settings.RepeatMax, 100);
  EXPECT_EQ(Settings.RepeatScale, 100);
}

TEST_F(PromptTest, MissingPatternEndsTheProgram) {
  ProgramEnd end = RunScript("CPnothere.bmp\rq");
  EXPECT_EQ(end.Code, 2);
}

TEST_F(PromptTest, ZScaleAnswers) {
  struct Case {
    const char* Answer;
    const char* Shown;
  } cases[] = {{"-1", "0.000"}, {"3", "2.000"}, {"1.25", "1.250"}, {"1.5 abc", "1.500"},
               {"\r  \r0.5", "0.500"}, {"2e-1", "0.200"}, {"\x1a", "0.000"}, {"-1e-50", "0.000"}};
  for (const Case& c : cases) {
    ProgramEnd end = RunScript(std::string("Z") + c.Answer + "\rq");
    EXPECT_EQ(end.Code, 0) << c.Answer;
    EXPECT_EQ(ScreenRow(19).substr(34), std::string("Z-Scale Multiplier: ") + c.Shown) << c.Answer;
  }
  ProgramEnd bad = RunScript("Zabc\rq");
  EXPECT_EQ(bad.Code, 106);
  EXPECT_EQ(bad.Message.rfind("Runtime error 106", 0), 0u);
}

TEST_F(PromptTest, ZScaleKeepsTheSixByteRealsPrecision) {
  RunScript("Z0.1\rq");
  double stored = Settings.ZScale;
  EXPECT_NE(stored, 0.1);  // a 40-bit significand cannot hold 0.1 as a double does
  EXPECT_NEAR(stored, 0.1, 1e-12);
  int exponent;
  double m = std::frexp(stored, &exponent);
  EXPECT_EQ(std::ldexp(m, 40), std::round(std::ldexp(m, 40)));
}

TEST_F(PromptTest, ZScaleTooLargeForTheFieldIsRefused) {
  ProgramEnd end = RunScript("Z1e39\r\rq");
  EXPECT_EQ(end.Code, 0);
  EXPECT_EQ(Settings.ZScale, 1.0);
}

TEST_F(PromptTest, ZScalePromptText) {
  std::string screen;
  RunScript("Z1\rq", [&] {
    if (ScreenRow(1).rfind("The Z-Scale", 0) == 0) screen = ScreenText();
  });
  EXPECT_EQ(screen.substr(0, screen.find("Set Z-Scale")),
            "The Z-Scale Multiplier controls the apparent depth or 3D-ness of the picture\n"
            "It is used to enhance the quality of the hidden image\n"
            "Too much depth distorts the screen, too little makes images hard to see\n\n"
            "A setting of 2 gives maximum allowable depth\n"
            "  1 is the original depth of the file\n"
            "  0 makes everything flat\n\n"
            "Current Z-Scale Setting: 1.000\n\n");
  EXPECT_NE(screen.find("Set Z-Scale (0..2): "), std::string::npos);
}

TEST_F(PromptTest, RepeatScaleAnswers) {
  struct Case {
    int PatternWidth;
    const char* Answer;
    int Expected;
  } cases[] = {{100, "10", 32}, {100, "500", 100}, {100, "64", 64}, {100, "$40", 64},
               {100, "-7", 32},  {20, "50", 20},    {100, "+70 junk", 70}};
  for (const Case& c : cases) {
    WritePatternFile("PT1.BMP", c.PatternWidth);
    ProgramEnd end = RunScript(std::string("R") + c.Answer + "\rq");
    EXPECT_EQ(end.Code, 0) << c.Answer;
    EXPECT_EQ(Settings.RepeatScale, c.Expected) << c.Answer;
    EXPECT_EQ(ScreenRow(20).substr(34), "Repeat Scale: " + std::to_string(c.Expected));
  }
  for (const char* notInteger : {"1.5", "abc", "$xyz", "99999999999"})
    EXPECT_EQ(RunScript(std::string("R") + notInteger + "\rq").Code, 106) << notInteger;
}

TEST_F(PromptTest, RepeatScaleOutsideSixteenBitsIsRefused) {
  ProgramEnd end = RunScript("R40000\r\rq");
  EXPECT_EQ(end.Code, 0);
  EXPECT_EQ(Settings.RepeatScale, 100);
}

TEST_F(PromptTest, RepeatScalePromptShowsTheRange) {
  std::string row;
  RunScript("R64\rq", [&] {
    if (row.empty() && ScreenRow(1).rfind("The Repeat", 0) == 0) row = ScreenRow(6);
  });
  EXPECT_EQ(row, "Set Repeat Scale (32..100):");
}

TEST_F(PromptTest, SymmetryAndHideTypeKeys) {
  struct Case {
    const char* Script;
    const char* Symmetry;
    const char* HideType;
  } cases[] = {{"Ssq", "SYMM", "NORMAL"}, {"SSq", "SYMM", "NORMAL"}, {"Slq", "LTR", "NORMAL"},
               {"Srq", "RTL", "NORMAL"},  {"Sxq", "LTR", "NORMAL"},  {"S\x1b[Aq", "LTR", "NORMAL"},
               {"Tiq", "SYMM", "INVERT"}, {"TIq", "SYMM", "INVERT"}, {"TiT\rq", "SYMM", "NORMAL"},
               {"Tnq", "SYMM", "NORMAL"}};
  for (const Case& c : cases) {
    RunScript(c.Script);
    EXPECT_STREQ(Settings.Symmetry, c.Symmetry) << c.Script;
    EXPECT_STREQ(Settings.HideType, c.HideType) << c.Script;
  }
}
