// Each question tells a front end the keys it takes, for buttons, and whether it
// reads a typed line; an answered question takes its keys with it, so a wait
// that names none takes any key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/BesideScreen.h"
#include "support/ProgramSupport.h"

namespace {

const char* const Menu =
    "H Hide\nC Change files\nD Display file\nI Info about file\nG Generate files\nZ Z-scale\nR Repeat scale\n"
    "S Symmetry\nT Type hide\nQ Quit";
const char* const Chooser = "I Input\nP Pattern\nO Output\nC Color Map";
const char* const Modes =
    "0 320x200\n1 640x400\n2 640x480\n3 800x600\n4 1024x768\n5 640x350\n6 1280x1024\nBackspace\nEnter";
const std::string PaletteDigits = "-0-8 random\n0\n1\n2\n3\n4\n5\n6\n7\n8\nM colour map\nO ";

class QuestionKeys : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    WritePatternFile("PT1.BMP", 100);
    WriteFileBytes("TORUS.BMP", MakeBmp8(std::vector<std::vector<uint8_t>>(8, std::vector<uint8_t>(12, 3))));
  }
};

TEST_F(QuestionKeys, EveryQuestionNamesItsKeys) {
  struct Case {
    const char* Keys;  // the script ends at a wait
    std::string Offered;
    bool Line;
  } cases[] = {
      {"", Menu, false},
      {"x", Menu, false},  // a key the menu does not take: the menu again
      {"c", Chooser, false},
      {"cx", Chooser, false},  // the chooser cannot be left without choosing
      {"d", Chooser, false},
      {"co", "", true},
      {"coAB", "", true},  // still the same line
      {"ci", "", true},
      {"z", "", true},
      {"r", "", true},
      {"s", "L Left to right\nS Symmetric\nR Right to left", false},
      {"t", "N Normal\nI Inverted", false},
      {"h", Modes, true},
      {"h2", Modes, true},
      {"h9\r", Modes, true},  // asked again
      {"h2\r", PaletteDigits + "pattern's\nEnter write", false},
      {"h2\r5", PaletteDigits + "pattern's\nEnter write", false},
      {"di2\r", PaletteDigits + "picture's\nEnter leave", false},
      {"gi0\r", "T Torus\nS Sphere\nP Pyramid\nW Waves\nC Columns\nM Message\nEnter flat map", false},
      {"gi0\rm", "", true},
      {"gi0\rt", "", false},  // saved: any key
      {"do", "", false},      // no output yet: any key
      {"h2\rx", Menu, false},
      {"co\r", Menu, false},
  };
  for (const Case& c : cases) {
    std::string offered = "no wait";
    bool line = false;
    RunScript(c.Keys, [&] {
      offered = PcKeys();
      line = PcLineAwaited();
    });
    EXPECT_EQ(offered, c.Offered) << c.Keys;
    EXPECT_EQ(line, c.Line) << c.Keys;
  }
}

// A front end redraws its buttons only when the keys change between two waits.
TEST_F(QuestionKeys, TheGenerationMovesWithEachNewQuestionOnly) {
  std::vector<uint64_t> generations;
  RunScript("coAB\rs", [&] { generations.push_back(PcKeysGeneration()); });
  // Waits: menu, chooser, the line's first key, A, B, menu, symmetry.
  ASSERT_EQ(generations.size(), 7u);
  EXPECT_LT(generations[0], generations[1]);
  EXPECT_LT(generations[1], generations[2]);
  EXPECT_EQ(generations[2], generations[3]);
  EXPECT_EQ(generations[3], generations[4]);
  EXPECT_LT(generations[4], generations[5]);
  EXPECT_LT(generations[5], generations[6]);
}

}  // namespace
