#include <gtest/gtest.h>

#include "shared/Globals.h"
#include "pc/TextScreen.h"
#include "bmp/BmpFile.h"
#include "support/ProgramSupport.h"

class MenuTest : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    WritePatternFile("PT1.BMP", 100);
  }
};

TEST_F(MenuTest, DrawsEveryRowAndColourOfTheMenu) {
  ProgramEnd end = RunScript("q");
  EXPECT_EQ(end.Code, 0);
  EXPECT_EQ(end.Message, "");
  const char* rows[25] = {
      nullptr, nullptr,
      "----------------------------------------------------------------------------",
      "**(H)ide Input with Current Pattern/Display on Screen/Create Hidden Output**",
      "",
      "FILE OPTIONS                      HIDDEN EFFECT OPTIONS",
      "(C)hange File Settings            (Z)-Scale Multiplier",
      "(D)isplay File on Screen          (R)epeat Scale",
      "(I)nfo about File                 (S)ymmetry",
      "(G)enerate Standard Files         (T)ype Hide",
      "",
      "(Q)uit",
      "",
      "   *When an Image has finished being generated (at the beep)*",
      "    (0..8) For Randomized Palette-# indicates degree of randomness",
      "    (M) For Color Map Palette     (O) For Original File Palette",
      "",
      "CURRENT SETTINGS",
      "Input: TORUS.BMP                  Z-Scale Multiplier: 1.000",
      "Pattern: PT1.BMP                  Repeat Scale: 100",
      "Output: HIDDEN.BMP                Symmetry: SYMM",
      "Color Map: KOR1.MAP               Type Hide: NORMAL",
      "",
      "See the file VELTOR.DOC for more information",
      ""};
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(ScreenRow(row), rows[row - 1]) << "row " << row;
  EXPECT_FALSE(ScreenRow(1).empty());
  EXPECT_FALSE(ScreenRow(2).empty());
  EXPECT_EQ(ScreenRow(4).size(), 76u);
  EXPECT_EQ(TextScreen.CursorRow, 25);
  EXPECT_EQ(TextScreen.CursorColumn, 1);

  for (int column = 1; column <= 10; ++column) EXPECT_EQ(CellColor(column, 1), 9);
  EXPECT_EQ(CellColor(1, 3), 15);
  EXPECT_EQ(CellColor(3, 4), 15);
  EXPECT_EQ(CellColor(4, 4), 11);  // the H
  EXPECT_EQ(CellColor(5, 4), 15);
  // Labels in white, values in yellow, on both sides.
  EXPECT_EQ(CellColor(1, 19), 15);
  EXPECT_EQ(CellColor(8, 19), 14);   // TORUS.BMP
  EXPECT_EQ(CellColor(35, 20), 15);  // "Repeat Scale: "
  EXPECT_EQ(CellColor(49, 20), 14);  // 100
  EXPECT_EQ(CellColor(55, 19), 14);  // 1.000
  EXPECT_EQ(CellColor(46, 22), 14);  // NORMAL
  EXPECT_EQ(TextScreen.Color, 15);
}

TEST_F(MenuTest, UnknownKeysAndArrowsRedrawOnceAndChangeNothing) {
  int waits = 0;
  // x, an arrow key (ESC [ A), lower-case q.
  ProgramEnd end = RunScript("x\x1b[Aq", [&] { ++waits; });
  EXPECT_EQ(end.Code, 0);
  EXPECT_EQ(waits, 3);  // three menus drawn, one per key; the arrow issued no second command
  EXPECT_STREQ(Settings.Symmetry, "SYMM");
  EXPECT_EQ(Settings.RepeatScale, 100);
  EXPECT_EQ(ScreenRow(20), "Pattern: PT1.BMP                  Repeat Scale: 100");
}

TEST_F(MenuTest, PatternNarrowerThan32ShowsItsWidth) {
  WritePatternFile("PT1.BMP", 20);
  RunScript("q");
  EXPECT_EQ(ScreenRow(20), "Pattern: PT1.BMP                  Repeat Scale: 20");
}

TEST_F(MenuTest, PatternWidthBeyondSixteenBitsIsRefusedAtStartUp) {
  WritePatternFile("PT1.BMP", 40000);
  ProgramEnd end = RunScript("q");
  EXPECT_EQ(end.Code, 1);
  EXPECT_NE(end.Message.find("PT1.BMP"), std::string::npos);
}

TEST_F(MenuTest, StartUpFailures) {
  std::remove("PT1.BMP");
  ProgramEnd missing = RunScript("q");
  EXPECT_EQ(missing.Code, 2);
  EXPECT_EQ(missing.Message.rfind("Runtime error 2", 0), 0u);
  EXPECT_EQ(ScreenRow(1), "");  // no menu was drawn

  WriteFileBytes("PT1.BMP", std::vector<uint8_t>(20, 'B'));
  ProgramEnd shortFile = RunScript("q");
  EXPECT_EQ(shortFile.Code, 100);
  EXPECT_EQ(shortFile.Message.rfind("Runtime error 100", 0), 0u);
}

TEST_F(MenuTest, AnyFileOfFiftyFourBytesIsAcceptedAsPattern) {
  std::vector<uint8_t> bytes(54, 0);
  bytes[18] = 0x2C, bytes[19] = 0x01;  // width 300 at offset 18
  WriteFileBytes("PT1.BMP", bytes);
  EXPECT_EQ(RunScript("q").Code, 0);
  EXPECT_EQ(Settings.RepeatMax, 300);
}

TEST_F(MenuTest, ChooserIgnoresEveryOtherKey) {
  // C, then keys that are not I/P/O/C (an arrow, x, Enter), then o: the output prompt.
  RunScript("C\x1b[Bx\rocustom.bmp\rq");
  EXPECT_STREQ(Settings.OutputName, "custom.bmp");
}

TEST_F(MenuTest, SubMenuTitlesAndChooserLines) {
  std::string seen;
  RunScript("cO\rq", [&] {
    if (seen.empty() && ScreenRow(1) == "Change File Setting:") seen = ScreenText();
  });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.substr(0, seen.find("\n\n\n")),
            "Change File Setting:\n\nSelect a file:\n--------------\n(I)nput\n(P)attern\n(O)utput\n(C)olor Map");
}

TEST_F(MenuTest, OutputChoicesBeforeAnyOutputReportIt) {
  for (const char* script : {"DOxq", "IOxq"}) {
    std::string report;
    RunScript(script, [&] {
      if (ScreenRow(1).rfind("Hidden", 0) == 0) report = ScreenRow(1);
    });
    EXPECT_EQ(report, "Hidden Output File Has Not Been Created Yet!!") << script;
  }
}

TEST_F(MenuTest, QuitAtTheFirstMenuKeepsEveryDefault) {
  // Widths a pattern may have beyond the engine's 2048 are kept as they stand.
  for (int32_t width : {3000, 32767, -7}) {
    WritePatternFile("PT1.BMP", width);
    ProgramEnd end = RunScript("Q");
    EXPECT_EQ(end.Code, 0) << width;
    EXPECT_EQ(Settings.RepeatMax, width);
    EXPECT_EQ(Settings.RepeatScale, width);
    EXPECT_EQ(PatternHeader.Info.biWidth, width);
    EXPECT_EQ(ScreenRow(20), "Pattern: PT1.BMP                  Repeat Scale: " + std::to_string(width));
    EXPECT_STREQ(Settings.InputName, "TORUS.BMP");
    EXPECT_STREQ(Settings.PatternName, "PT1.BMP");
    EXPECT_STREQ(Settings.OutputName, "HIDDEN.BMP");
    EXPECT_STREQ(Settings.ColorMapName, "KOR1.MAP");
    EXPECT_EQ(Settings.ZScale, 1.0);
    EXPECT_STREQ(Settings.Symmetry, "SYMM");
    EXPECT_STREQ(Settings.HideType, "NORMAL");
    EXPECT_FALSE(Settings.OutputCreated);
    EXPECT_EQ(Settings.VideoMode, 0);
    EXPECT_TRUE(QuitRequested);
    // Start-up reads only the pattern: no picture header has been taken yet.
    uint8_t image[BitmapHeadersSize];
    EncodeBitmapHeaders(ImageHeader, image);
    EXPECT_EQ(std::vector<uint8_t>(image, image + BitmapHeadersSize), std::vector<uint8_t>(BitmapHeadersSize, 0));
  }
}

// The screen shown at the wait after the menu's, for one menu key.
static std::string ScreenAfterMenuKey(const std::string& key, int& code) {
  std::string screen;
  int waits = 0;
  code = RunScript(key, [&] {
           if (++waits == 2) screen = ScreenText();
         }).Code;
  return screen;
}

TEST_F(MenuTest, LowerCaseMenuKeysOpenTheirScreens) {
  const std::string chooser = "\n\nSelect a file:\n--------------\n(I)nput\n(P)attern\n(O)utput\n(C)olor Map\n";
  struct Case {
    const char* Key;
    std::string Top;  // the screen's first rows
  } cases[] = {{"c", "Change File Setting:" + chooser},
               {"d", "Display File On-Screen:" + chooser},
               {"i", "Information about File:" + chooser},
               {"g", "Generate Standard Files:" + chooser},
               {"z", "The Z-Scale Multiplier controls the apparent depth or 3D-ness of the picture\n"},
               {"r", "The Repeat Scale Factor controls the apparent distance of the picture\n"},
               {"s", "Current Symmetry Setting: SYMM\n"},
               {"t", "Current Type of Hide Setting: NORMAL\n"}};
  for (const Case& c : cases) {
    int code;
    std::string screen = ScreenAfterMenuKey(c.Key, code);
    EXPECT_EQ(code, 3) << c.Key;  // still waiting when the script ran out
    EXPECT_EQ(screen.substr(0, c.Top.size()), c.Top) << c.Key;
    EXPECT_EQ(CellColor(1, 1), 15) << c.Key;
  }
  // h starts the hide at once, which meets the missing depth map.
  EXPECT_EQ(RunScript("h").Code, 2);
}

TEST_F(MenuTest, ChooserCannotBeLeftWithoutChoosing) {
  int waits = 0;
  ProgramEnd end = RunScript("Cq\x1b[AhQ\r", [&] { ++waits; });
  EXPECT_EQ(end.Code, 3);
  EXPECT_FALSE(QuitRequested);
  EXPECT_EQ(waits, 7);  // the menu, then the chooser for each of five keys and once more
  EXPECT_EQ(ScreenRow(1), "Change File Setting:");
  EXPECT_EQ(ScreenRow(9), "");  // nothing written for the ignored keys
  EXPECT_EQ(TextScreen.CursorRow, 9);
  EXPECT_EQ(TextScreen.CursorColumn, 1);
}

TEST_F(MenuTest, NoOutputReportTakesExactlyOneKey) {
  // The key after the report is swallowed: S would otherwise open the symmetry prompt.
  for (const char* script : {"DOSq", "ioSq", "IO\x1b[Aq"}) {
    std::string report;
    int row = 0, column = 0;
    ProgramEnd end = RunScript(script, [&] {
      if (ScreenRow(1).rfind("Hidden", 0) == 0) {
        report = ScreenText();
        row = TextScreen.CursorRow, column = TextScreen.CursorColumn;
      }
    });
    EXPECT_EQ(end.Code, 0) << script;
    EXPECT_STREQ(Settings.Symmetry, "SYMM") << script;
    EXPECT_EQ(report.substr(0, 48), "Hidden Output File Has Not Been Created Yet!!\n\n\n") << script;
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 1);
  }
}

TEST_F(MenuTest, OutputChoicesFollowTheOutputNameOnceCreated) {
  WriteFileBytes("PT1.BMP", MakeBmp8({{10, 11, 12, 13}, {20, 21, 22, 23}}));
  WriteFileBytes("TORUS.BMP", MakeBmp8({{0, 5, 0, 0, 0, 0}, {0, 3, 0, 0, 0, 0}}));
  // Hide, then show the output: the picture is drawn, no report.
  bool reported = false;
  auto watch = [&] { reported = reported || ScreenRow(1).rfind("Hidden Output", 0) == 0; };
  ProgramEnd shown = RunScript("H2\rxDO2\rxq", watch);
  EXPECT_EQ(shown.Code, 0);
  EXPECT_TRUE(Settings.OutputCreated);
  EXPECT_FALSE(reported);
  // A new name after the hide is used as it stands, though no such file exists.
  ProgramEnd renamed = RunScript("H2\rxCOgone.bmp\rDO2\rxq", watch);
  EXPECT_EQ(renamed.Code, 2);
  EXPECT_EQ(renamed.Message.rfind("Runtime error 2", 0), 0u);
  EXPECT_NE(renamed.Message.find("gone.bmp"), std::string::npos);
  EXPECT_FALSE(reported);
}

TEST_F(MenuTest, InfoAndDisplayChoicesRunTheirViews) {
  WriteFileBytes("PT1.BMP", MakeBmp8({{10, 11, 12, 13}, {20, 21, 22, 23}}));
  WriteFileBytes("TORUS.BMP", MakeBmp8({{0, 5, 0, 0, 0, 0}, {0, 3, 0, 0, 0, 0}}));
  WriteFileBytes("KOR1.MAP", {'1', ' ', '2', ' ', '3', '\r', '\n'});
  struct { const char* Script; int Row; std::string Shown; } cases[] = {
      {"IIxx", 1, "Information about File: TORUS.BMP 6x2x256"},
      {"IPxx", 1, "Information about File: PT1.BMP 4x2x256"},
      {"H2\rxIOxx", 1, "Information about File: HIDDEN.BMP 6x2x256"},
      {"ICx", 9, "Col:0 R:1 G:2 B:3"},  // below the sub-menu
      {"DC2\rx", 2, "Which Video Mode would you like to use?"},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.Script);
    bool seen = false;
    ProgramEnd end = RunScript(std::string(c.Script) + "q", [&] { seen = seen || ScreenRow(c.Row) == c.Shown; });
    EXPECT_TRUE(seen);
    EXPECT_EQ(end.Code, 0) << end.Message;
  }
  // After the hide, I then O follows the output name, also to a file that is not there.
  ProgramEnd renamed = RunScript("H2\rxCOgone.bmp\rIO");
  EXPECT_EQ(renamed.Code, 2);
  EXPECT_NE(renamed.Message.find("gone.bmp"), std::string::npos);
}

TEST_F(MenuTest, LeavingThePaletteKeysAtOnceStoresTheColourMapListedBefore) {
  WriteFileBytes("PT1.BMP", MakeBmp8({{10, 11, 12, 13}, {20, 21, 22, 23}}));
  WriteFileBytes("TORUS.BMP", MakeBmp8({{0, 5, 0, 0}, {0, 3, 0, 0}}));
  std::string map;
  for (int k = 0; k < 10; ++k) map += std::to_string(k) + " " + std::to_string(100 + k) + " " + std::to_string(200 + k) + "\r\n";
  WriteFileBytes("KOR1.MAP", std::vector<uint8_t>(map.begin(), map.end()));
  ProgramEnd end = RunScript("ICxH2\rxq");  // list the map, hide, leave the palette keys at once
  ASSERT_EQ(end.Code, 0) << end.Message;
  std::vector<uint8_t> out = ReadFileBytes("HIDDEN.BMP");
  ASSERT_GE(out.size(), 1078u);
  for (int k = 0; k < 256; ++k) {
    // Beyond the map's ten lines the working palette is as the run started: black.
    std::vector<int> want = k < 10 ? std::vector<int>{200 + k, 100 + k, k, 0} : std::vector<int>{0, 0, 0, 0};
    EXPECT_EQ((std::vector<int>(out.begin() + 54 + 4 * k, out.begin() + 58 + 4 * k)), want) << "entry " << k;
  }
}
