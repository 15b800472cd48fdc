/*
 * Drives the program through scripted keystrokes and checks what its prompts leave in Settings, on
 * the text screen and in the exit code. A test writes the files it needs, hands RunScript a string
 * of keys, and may pass a callback that runs whenever the program waits for input, before the next
 * key is taken. Screens must be captured in that callback, because the prompts are gone by the
 * time the run ends, while Settings can still be read afterwards. A run begins from the start-up
 * settings, so cases in a loop do not inherit each other's answers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string_view>

#include "shared/Console.h"
#include "shared/Globals.h"
#include "pc/Device.h"
#include "pc/TextScreen.h"
#include "support/ProgramSupport.h"

// The 100-pixel PT1.BMP is the pattern the program starts with, so tests that write no other
// pattern count on RepeatMax and RepeatScale being 100 at the outset.
class PromptTest : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    WritePatternFile("PT1.BMP", 100);
  }
};

// In the scripts C opens the change of a file name, the next letter picks which one, \r ends the
// answer and q leaves the program. Here the four answers are empty, so the defaults replace the
// start-up names.
TEST_F(PromptTest, EmptyNameAnswersGiveTheStandardFiles) {
  WritePatternFile("PTVELTOR.BMP", 64);  // the pattern prompt opens its file at once
  RunScript("CI\rCP\rCO\rCC\rq");
  EXPECT_STREQ(Settings.InputName, "VELTOR.BMP");
  EXPECT_STREQ(Settings.OutputName, "HIDDEN.BMP");
  EXPECT_STREQ(Settings.ColorMapName, "VELTOR.MAP");
}

// The width of 64 differs from the 100 of PT1.BMP, so RepeatMax shows that the default file was
// really opened and measured, not just named.
TEST_F(PromptTest, EmptyPatternAnswerOpensTheStandardPattern) {
  WritePatternFile("PTVELTOR.BMP", 64);
  RunScript("CP\rq");
  EXPECT_STREQ(Settings.PatternName, "PTVELTOR.BMP");
  EXPECT_EQ(Settings.RepeatMax, 64);
}

// Of the fifteen letters typed only the first twelve are stored. The second name is 11 characters
// with its two leading blanks, so it fits, and neither the blanks nor the lower case are altered.
TEST_F(PromptTest, NamesKeepTwelveCharactersAsTyped) {
  RunScript("CIabcdefghijklmno\rCO  lower.bmp\rq");
  EXPECT_STREQ(Settings.InputName, "abcdefghijkl");
  EXPECT_STREQ(Settings.OutputName, "  lower.bmp");
  // "Input: " takes 7 columns and the cut name 12, hence the 19 compared; further right the same
  // row shows the Z-scale.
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
    // Only the first matching wait is kept, when nothing has been typed after the question yet;
    // later waits would show the echoed answer.
    if (screen.empty() && ScreenRow(1).find("PT") != std::string::npos) screen = ScreenText();
  });
  // Both patterns are listed (the directory's order), each right-aligned in 14 columns, then 6 blanks.
  std::string first = screen.substr(0, screen.find('\n'));
  // PT1.BMP fills 7 of its 14 columns and so gets 7 blanks in front. Between the names stand 6
  // blanks of gap plus 5 of padding for the nine-character PTONE.BMP, 11 in all.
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
  // The scale is moved to 64 first because the start-up value is already 100; without that step a
  // prompt that left the scale alone would pass too.
  RunScript("R64\rCPPTWIDE.BMP\rq");
  EXPECT_EQ(Settings.RepeatMax, 100);
  EXPECT_EQ(Settings.RepeatScale, 100);
}

TEST_F(PromptTest, MissingPatternEndsTheProgram) {
  // A name that cannot be opened ends the run with code 2, so the q is never needed. This differs
  // from a pattern that opens but is refused, after which the menu goes on.
  ProgramEnd end = RunScript("CPnothere.bmp\rq");
  EXPECT_EQ(end.Code, 2);
}

// Answers are pulled into 0..2: -1 becomes 0 and 3 becomes 2. Reading stops at a blank after the
// number, lines that are empty or blank are passed over, and a lone 0x1a character counts as 0.
// The tiny negative must show as 0.000 with no minus sign.
TEST_F(PromptTest, ZScaleAnswers) {
  struct Case {
    const char* Answer;
    const char* Shown;
  } cases[] = {{"-1", "0.000"}, {"3", "2.000"}, {"1.25", "1.250"}, {"1.5 abc", "1.500"},
               {"\r  \r0.5", "0.500"}, {"2e-1", "0.200"}, {"\x1a", "0.000"}, {"-1e-50", "0.000"}};
  for (const Case& c : cases) {
    ProgramEnd end = RunScript(std::string("Z") + c.Answer + "\rq");
    EXPECT_EQ(end.Code, 0) << c.Answer;
    // The Z-scale begins at offset 34 of row 19, and comparing the rest of the row also proves
    // that nothing follows it.
    EXPECT_EQ(ScreenRow(19).substr(34), std::string("Z-Scale Multiplier: ") + c.Shown) << c.Answer;
  }
  ProgramEnd bad = RunScript("Zabc\rq");
  EXPECT_EQ(bad.Code, 106);
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // message is left open.
  EXPECT_EQ(bad.Message.rfind("Runtime error 106", 0), 0u);
}

TEST_F(PromptTest, ZScaleKeepsTheSixByteRealsPrecision) {
  RunScript("Z0.1\rq");
  double stored = Settings.ZScale;
  EXPECT_NE(stored, 0.1);  // a 40-bit significand cannot hold 0.1 as a double does
  EXPECT_NEAR(stored, 0.1, 1e-12);
  // frexp gives a fraction m in [0.5, 1), and m times 2^40 is a whole number only if the
  // significand fits in 40 bits. For 0.1 the fraction is 0.8, and as a double 0.8 * 2^40 has a
  // remainder, so an unrounded value fails here. Scaling by a power of two is exact and adds no
  // error of its own.
  int exponent;
  double m = std::frexp(stored, &exponent);
  EXPECT_EQ(std::ldexp(m, 40), std::round(std::ldexp(m, 40)));
}

// An answer of 3 is pulled down to 2, but 1e39 is beyond what the six-byte real can hold, about
// 1.7e38. It is therefore refused before any limiting: the run ends with code 1, not the 106 of
// unreadable text, and the setting stays at 1.
TEST_F(PromptTest, ZScaleTooLargeForTheFieldIsRefused) {
  ProgramEnd end = RunScript("Z1e39\r\rq");
  EXPECT_EQ(end.Code, 1);
  EXPECT_EQ(Settings.ZScale, 1.0);
}

TEST_F(PromptTest, ZScalePromptText) {
  std::string screen;
  RunScript("Z1\rq", [&] {
    // Each matching wait overwrites the last, so the screen kept is the one with the 1 already
    // echoed. The check for the question with its final blank depends on that, since rows are
    // shown trimmed and the blank would be lost without a character after it.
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

// The answer is limited to 32 at the bottom and the pattern's width at the top. When the width is
// below 32 the width wins: 50 on a 20-pixel pattern gives 20, not 32. A leading $ marks
// hexadecimal, so $40 is 64.
TEST_F(PromptTest, RepeatScaleAnswers) {
  struct Case {
    int PatternWidth;
    const char* Answer;
    int Expected;
  } cases[] = {{100, "10", 32}, {100, "500", 100}, {100, "64", 64}, {100, "$40", 64},
               {100, "-7", 32},  {20, "50", 20},    {100, "+70 junk", 70}};
  for (const Case& c : cases) {
    // The start-up pattern is rewritten before the run, because its width sets the upper limit the
    // answer meets.
    WritePatternFile("PT1.BMP", c.PatternWidth);
    ProgramEnd end = RunScript(std::string("R") + c.Answer + "\rq");
    EXPECT_EQ(end.Code, 0) << c.Answer;
    EXPECT_EQ(Settings.RepeatScale, c.Expected) << c.Answer;
    EXPECT_EQ(ScreenRow(20).substr(34), "Repeat Scale: " + std::to_string(c.Expected));
  }
  // The last of these consists of digits only but is too large to be read as an integer, so it
  // counts as bad text; 40000 can be read and fails differently, in the next test.
  for (const char* notInteger : {"1.5", "abc", "$xyz", "99999999999"})
    EXPECT_EQ(RunScript(std::string("R") + notInteger + "\rq").Code, 106) << notInteger;
}

// 500 is merely limited to the pattern's width, but 40000 exceeds 32767, the top of a signed
// sixteen-bit number, and ends the run with code 1 while the scale keeps its 100.
TEST_F(PromptTest, RepeatScaleOutsideSixteenBitsIsRefused) {
  ProgramEnd end = RunScript("R40000\r\rq");
  EXPECT_EQ(end.Code, 1);
  EXPECT_EQ(Settings.RepeatScale, 100);
}

TEST_F(PromptTest, RepeatScalePromptShowsTheRange) {
  std::string row;
  RunScript("R64\rq", [&] {
    // The row is taken at the first wait, before the 6 of the answer is echoed, which is why the
    // expected text ends at the colon.
    if (row.empty() && ScreenRow(1).rfind("The Repeat", 0) == 0) row = ScreenRow(6);
  });
  EXPECT_EQ(row, "Set Repeat Scale (32..100):");
}

// Letters work in either case. Any other key tried here selects the default and does not keep the
// current value: x and the escape sequence of the Up key turn the start-up SYMM into LTR, and
// Enter turns INVERT back into NORMAL.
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

// The whole text screen at the first wait whose screen satisfies 'when', and the cursor there.
struct SeenScreen {
  std::string Text;
  // Both count from 1, so the 0 left in them means that no screen matched.
  int Row = 0, Column = 0;
};
static SeenScreen FirstScreen(const std::string& script, const std::function<bool()>& when) {
  SeenScreen seen;
  RunScript(script, [&] {
    // Text and cursor are taken at the same wait, so they belong together; once Text is filled,
    // later waits no longer call the condition.
    if (seen.Text.empty() && when()) seen = {ScreenText(), TextScreen.CursorRow, TextScreen.CursorColumn};
  });
  return seen;
}

TEST_F(PromptTest, NamePromptScreens) {
  const std::string hints =
      "Be sure to type the entire filename (e.g. VELTOR.BMP)\n"
      "Standard files can be made with the (G)enerate feature in Main Menu\n\n";
  struct Case {
    const char* Script;
    std::string Top;       // everything above the question
    std::string Question;  // the last row, where the answer is typed
  } cases[] = {
      {"CI\rq", "       PT1.BMP\n" + hints + "Current Input: TORUS.BMP\n", "Input BMP Filename (Default is VELTOR.BMP): "},
      {"CPPT1.BMP\rq", "       PT1.BMP\n" + hints + "Current Pattern: PT1.BMP\n",
       "Input Pattern Filename (Default is PTVELTOR.BMP): "},
      {"CO\rq", "Current Output: HIDDEN.BMP\n", "Output Filename (Default is HIDDEN.BMP): "},
      // No colour map in the folder: only the line end before the hints.
      {"CC\rq", "\n" + hints + "Current  Color Map: KOR1.MAP\n", "Color Map Filename (Default is VELTOR.MAP): "},
  };
  for (const Case& c : cases) {
    // The screens that come before the prompt start with "Change" or "VELTOR" in row 1, so the
    // first one that starts otherwise is the name prompt. The top row itself cannot be looked for,
    // as it differs per case and is empty for the colour map.
    SeenScreen seen = FirstScreen(c.Script, [] { return ScreenRow(1).rfind("Change", 0) != 0 &&
                                                        ScreenRow(1).rfind("VELTOR", 0) != 0; });
    std::string question = c.Question.substr(0, c.Question.size() - 1);  // rows are shown trimmed
    // The 2 extra characters are the line end of the question's row and that of an empty row below
    // it.
    EXPECT_EQ(seen.Text.substr(0, c.Top.size() + question.size() + 2), c.Top + question + "\n\n") << c.Script;
    int questionRow = static_cast<int>(std::count(c.Top.begin(), c.Top.end(), '\n')) + 1;
    EXPECT_EQ(seen.Row, questionRow) << c.Script;
    // The cursor stands after the blank that the trimmed row does not show, so the full question
    // is counted: 41 characters for the output prompt put it in column 42.
    EXPECT_EQ(seen.Column, static_cast<int>(c.Question.size()) + 1) << c.Script;
  }
}

// Names ending in .bmp in any case are listed, including a leading-dot name and a directory;
// x.bmpx and notes.txt are not. With PT1.BMP from SetUp that makes six names, two rows, so the
// hints are expected from row 3.
TEST_F(PromptTest, ListingPutsFourNamesToALine) {
  WriteFileBytes("a.bmp", {1});
  WriteFileBytes("BB.BMP", {1});
  WriteFileBytes("ccc.Bmp", {1});
  WriteFileBytes(".e.bmp", {1});
  std::filesystem::create_directory("dd.bmp");
  WriteFileBytes("x.bmpx", {1});
  WriteFileBytes("notes.txt", {1});
  SeenScreen seen = FirstScreen("CI\rq", [] { return ScreenRow(3).rfind("Be sure", 0) == 0; });
  ASSERT_FALSE(seen.Text.empty());
  std::vector<std::string> names;
  for (int row = 1; row <= 2; ++row) {
    std::string line = seen.Text.substr(0, seen.Text.find('\n'));
    seen.Text.erase(0, line.size() + 1);
    // Trimmed rows are padded back to full width so that the slices below exist; the fourth slot
    // covers offsets 60 to 79.
    line.resize(TextColumns, ' ');
    for (int slot = 0; slot < 4; ++slot) {
      std::string field = line.substr(slot * 20, 14), gap = line.substr(slot * 20 + 14, 6);
      EXPECT_EQ(gap, "      ") << row << " " << slot;
      if (row == 2 && slot >= 2) {
        EXPECT_EQ(field, std::string(14, ' '));  // six names: four, then two
        continue;
      }
      EXPECT_NE(field.back(), ' ') << "right-aligned: " << field;
      names.push_back(field.substr(field.find_first_not_of(' ')));
    }
  }
  // The directory's order is not fixed, so the names are sorted before comparing; by character
  // code the dot comes first, then capitals, then small letters.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".e.bmp", "BB.BMP", "PT1.BMP", "a.bmp", "ccc.Bmp", "dd.bmp"}));
  EXPECT_EQ(seen.Text.substr(0, 8), "Be sure ");  // the list's line end, then the hints
}

// Fourteen columns are a least width, not a limit. The name has 74 characters and, if PT1.BMP is
// listed first, starts at offset 20 and runs on into the next row.
TEST_F(PromptTest, ListingWritesALongNameWhole) {
  const std::string name = std::string(70, 'L') + ".bmp";
  WriteFileBytes(name, {1});
  SeenScreen seen = FirstScreen("CI\rq", [] { return ScreenRow(1).rfind("Change", 0) != 0 &&
                                                     ScreenRow(1).rfind("VELTOR", 0) != 0; });
  std::string stream;  // rows joined as the console wrapped them
  for (size_t at = 0; at < seen.Text.size();) {
    size_t end = seen.Text.find('\n', at);
    std::string line = seen.Text.substr(at, end - at);
    // Padding restores the blanks trimmed from the row's end, so the two parts of a wrapped name
    // meet exactly and the 6 blanks after it can be found.
    line.resize(TextColumns, ' ');
    stream += line;
    at = end + 1;
  }
  EXPECT_NE(stream.find(name + "      "), std::string::npos);
}

TEST_F(PromptTest, EnterOnAnEmptyLineOnlyMovesToTheNextLine) {
  struct Case {
    const char* Key;
    int PromptRow;
    std::string Prompt;
  } cases[] = {{"Z", 11, "Set Z-Scale (0..2): "}, {"R", 6, "Set Repeat Scale (32..100): "}};
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> cursor;
    std::string promptRow, below;
    ProgramEnd end = RunScript(std::string(c.Key) + "\r\r70\rq", [&] {
      // Waits in the menu are skipped, so the cursor list holds only those at the prompt: the
      // question, two empty lines, then one step for each digit of 70.
      if (ScreenRow(1).rfind("The ", 0) != 0) return;
      cursor.emplace_back(TextScreen.CursorRow, TextScreen.CursorColumn);
      // The last wait at the prompt leaves its rows here, when 70 is typed but not yet entered.
      promptRow = ScreenRow(c.PromptRow), below = ScreenRow(c.PromptRow + 1) + ScreenRow(c.PromptRow + 2);
    });
    EXPECT_EQ(end.Code, 0) << c.Key;
    int column = static_cast<int>(c.Prompt.size()) + 1, row = c.PromptRow;
    // For the Z-scale the question is 20 characters long in row 11, which gives (11,21), (12,1),
    // (13,1), (13,2) and (13,3).
    std::vector<std::pair<int, int>> expected = {{row, column}, {row + 1, 1}, {row + 2, 1}, {row + 2, 2}, {row + 2, 3}};
    EXPECT_EQ(cursor, expected) << c.Key;
    EXPECT_EQ(promptRow, c.Prompt.substr(0, c.Prompt.size() - 1)) << c.Key;
    EXPECT_EQ(below, "70") << c.Key;  // the empty lines stay empty; the answer is echoed two rows down
  }
  // The R case runs last, so its answer is what Settings still holds; the Z run would have left
  // the scale at 100.
  EXPECT_EQ(Settings.RepeatScale, 70);
}

TEST_F(PromptTest, RepeatScalePromptText) {
  SeenScreen seen = FirstScreen("R64\rR70\rq", [] {
    // The first prompt opens with the scale at 100, so asking for 64 selects the second one and
    // proves that the text shows the changed setting.
    return ScreenRow(1).rfind("The Repeat", 0) == 0 && Settings.RepeatScale == 64;
  });
  EXPECT_EQ(seen.Text.substr(0, seen.Text.find("\n\n\n")),
            "The Repeat Scale Factor controls the apparent distance of the picture\n"
            "A large setting gives maximum distance, small brings it closer\n\n"
            "Current Repeat Scale Setting: 64\n\n"
            "Set Repeat Scale (32..100):");
  EXPECT_EQ(seen.Row, 6);
  EXPECT_EQ(seen.Column, 29);
}

TEST_F(PromptTest, SymmetryAndHideTypePromptTexts) {
  struct Case {
    const char* Script;  // the second prompt of the script is the one looked at
    const char* Title;
    std::string Text;
  } cases[] = {{"SrS\rq", "Current Symmetry Setting: RTL",
                "Current Symmetry Setting: RTL\n\nPossible Algorithms:\n(L)eft To Right\n(S)ymmetric\n"
                "(R)ight To Left\n\nSet New Algorithm (Default is LTR): "},
               {"TiT\rq", "Current Type of Hide Setting: INVERT",
                "Current Type of Hide Setting: INVERT\n\n(N)ormal\n(I)nverted\n\n"
                "Set New Type of Hide (Default is Normal): "}};
  for (const Case& c : cases) {
    std::string title = c.Title;
    // The first prompt still shows the start-up value in its title, so an exact match passes over
    // it and stops at the second.
    SeenScreen seen = FirstScreen(c.Script, [&] { return ScreenRow(1) == title; });
    std::string expected = c.Text.substr(0, c.Text.size() - 1) + "\n\n";
    EXPECT_EQ(seen.Text.substr(0, expected.size()), expected) << c.Script;
    EXPECT_EQ(seen.Row, static_cast<int>(std::count(c.Text.begin(), c.Text.end(), '\n')) + 1) << c.Script;
    // Size minus the position of the last line end is the length of the question plus 1, which is
    // the cursor's column: 36 characters give column 37.
    EXPECT_EQ(seen.Column, static_cast<int>(c.Text.size() - c.Text.rfind('\n'))) << c.Script;
  }
}

// What is awaited depends on the prompt and not on how much was typed: z1.5 without Enter still
// lacks a number, and copart still lacks a line. The menu and the symmetry prompt need just a key.
TEST_F(PromptTest, AScriptThatEndsTooEarlySaysWhatWasAwaited) {
  struct Case {
    const char* Keys;
    const char* Awaited;
  } cases[] = {{"", "a key"},     {"s", "a key"},      {"z", "a number"}, {"z1.5", "a number"},
               {"r\r", "a number"}, {"ci", "a line"}, {"copart", "a line"}};
  for (const Case& c : cases) {
    ProgramEnd end = RunScript(c.Keys);
    EXPECT_EQ(end.Code, 3) << c.Keys;
    EXPECT_EQ(end.Message.rfind(std::string("veltor: the input ended while ") + c.Awaited + " was awaited", 0), 0u)
        << c.Keys << ": " << end.Message;
  }
}

// A pattern whose width does not fit the repeat scale is refused, the menu as it
// was; a picture of another format, whose own size fields stand where a BMP keeps
// its width, is named for what it is.
TEST_F(PromptTest, APatternTooWideForTheRepeatScaleIsRefusedForWhatItIs) {
  // A PNG keeps its width big-endian at offset 16, a BMP little-endian at offset 18. Read as a
  // BMP, the bytes 02 80 00 00 from offset 18 on give 0x8002, which is 32770.
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                              0, 0, 2, 0x80, 0, 0, 1, 0xe0};  // 640 x 480: 32770 as a BMP's width
  // The zeros make the file longer than the 54 bytes of a BMP's two headers, so it is not too
  // short to be read as one.
  png.resize(60);
  WriteFileBytes("MINE.PNG", png);
  WritePatternFile("WIDE.BMP", 40000);
  struct Case {
    const char* Name;
    const char* Refusal;
  } cases[] = {
      {"MINE.PNG", "Not done: MINE.PNG is a PNG picture, not a BMP: convert it with veltor-depthmap"},
      {"WIDE.BMP", "Not done: WIDE.BMP: a pattern 40000 pixels wide is beyond what the repeat scale"},
  };
  for (const Case& c : cases) {
    std::string screen;
    // The script has no q, so the last screen kept is the one where the program waits for more
    // after refusing. Ending with ExitInputEnded shows that the refusal itself did not stop the
    // run.
    ProgramEnd end = RunScript(std::string("CP") + c.Name + "\r", [&] { screen = ScreenText(); });
    EXPECT_EQ(end.Code, ExitInputEnded) << c.Name;
    EXPECT_NE(screen.find(c.Refusal), std::string::npos) << c.Name << ":\n" << screen;
    EXPECT_STREQ(Settings.PatternName, "PT1.BMP") << c.Name;
    EXPECT_EQ(Settings.RepeatMax, 100) << c.Name;
  }
}

// A device may refuse a typed name (the page keeps one folder): every name prompt
// then says so and keeps the name it had; other names still pass.
static const char* RefuseFolders(const char* name) {
  // Static because the caller gets a pointer into it; the text holds until the next refusal
  // overwrites it.
  static std::string refusal;
  // A null result lets the name pass.
  if (std::string_view(name).find('/') == std::string_view::npos) return nullptr;
  refusal = std::string("no folders here: ") + name;
  return refusal.c_str();
}

TEST_F(PromptTest, ANameTheDeviceRefusesLeavesTheSettingAsItWas) {
  struct Case {
    const char* Keys;
    // A pointer to the setting's text, not a copy, so it is compared as the run left it.
    const char* Field;
    const char* Kept;  // the start-up name
  } cases[] = {{"CI", Settings.InputName, "TORUS.BMP"}, {"CP", Settings.PatternName, "PT1.BMP"},
               {"CO", Settings.OutputName, "HIDDEN.BMP"}, {"CC", Settings.ColorMapName, "KOR1.MAP"}};
  for (const Case& c : cases) {
    std::string screen;
    ProgramEnd end = RunScript(std::string(c.Keys) + "../X.BMP\r", [&] {
      // Set while the program waits, so the refusal is in place before the first key is taken.
      Device.NameRefusal = RefuseFolders;
      screen = ScreenText();
    });
    EXPECT_EQ(end.Code, ExitInputEnded) << c.Keys;
    EXPECT_NE(screen.find("Not done: no folders here: ../X.BMP"), std::string::npos) << c.Keys << ":\n" << screen;
    EXPECT_STREQ(c.Field, c.Kept) << c.Keys;
  }
  // The same refusal is in force here, but a name without a slash still replaces the old one.
  RunScript("COOTHER.BMP\rq", [] { Device.NameRefusal = RefuseFolders; });
  EXPECT_STREQ(Settings.OutputName, "OTHER.BMP");
}
