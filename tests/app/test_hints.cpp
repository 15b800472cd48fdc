// The hint names the palette the next file written takes, whoever filled it: a
// palette key, the colour map, a generator, or nothing yet (all black).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/BesideScreen.h"
#include "support/ProgramSupport.h"

class PaletteHints : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    WritePatternFile("PT1.BMP", 100);
    std::vector<std::vector<uint8_t>> rows(40, std::vector<uint8_t>(60));
    for (size_t y = 0; y < rows.size(); ++y)
      for (size_t x = 0; x < rows[y].size(); ++x) rows[y][x] = uint8_t(x > 20 && x < 40 && y > 10 && y < 30 ? 30 : 0);
    WriteFileBytes("TORUS.BMP", MakeBmp8(rows));
    WriteFileBytes("KOR1.MAP", {'1', '0', ' ', '2', '0', ' ', '3', '0', '\r', '\n'});
  }
};

TEST_F(PaletteHints, TheHintNamesThePaletteTheNextFileTakes) {
  struct Case {
    const char* Keys;     // ending in the palette loop of H, before the key that writes
    const char* Palette;  // what the loop's hint and the written file's hint name
  } cases[] = {
      {"h0\r", "all black"},
      {"h0\r3", "random palette 3"},
      {"h0\rm", "colour map KOR1.MAP"},
      {"h0\ro", "PT1.BMP's palette"},
      {"di0\rox" "h0\r", "TORUS.BMP's palette"},  // the one D left
      {"gi0\rt\rh0\r", "VELTOR.BMP's random palette"},
      {"gp0\rh0\r", "PTVELTOR.BMP's random palette"},
      {"gc0\rh0\r", "VELTOR.MAP's random palette"},
      {"h0\r3x" "h0\r", "random palette 3"},  // the palette the last run left
  };
  for (const Case& c : cases) {
    std::vector<std::string> hints;  // at each wait for a key
    ProgramEnd end = RunScript(std::string(c.Keys) + "x", [&] { hints.emplace_back(PcHint()); });
    EXPECT_EQ(end.Code, ExitInputEnded) << c.Keys;
    ASSERT_GE(hints.size(), 2u) << c.Keys;
    // The loop's last wait is for the key that leaves it and writes the file; then the menu waits.
    const std::string& loop = hints[hints.size() - 2];
    EXPECT_EQ(loop.rfind(std::string("palette: ") + c.Palette + "  0-8 random palette", 0), 0u) << c.Keys << ": " << loop;
    EXPECT_EQ(hints.back().rfind("HIDDEN.BMP 60x40 written, palette: " + std::string(c.Palette), 0), 0u)
        << c.Keys << ": " << hints.back();
  }
}

// The generators' questions say their keys beside the screen (drawn in symbols the
// options cannot be read), and each file written is named with the palette it took.
TEST_F(PaletteHints, GeneratorsSayTheirKeysAndWhatTheyWrote) {
  const std::string shapes = "T torus  S sphere  P pyramid  W waves  C columns  M message  other key: a flat map";
  const std::string depthMap = "VELTOR.BMP 320x200 written, palette: VELTOR.BMP's random palette";
  struct Case {
    const char* Keys;  // the script ends at a wait
    std::string Hint;  // the hint at that wait
  } cases[] = {
      {"gi0\r", shapes},
      {"gi0\rm", "type the message and press Enter; Enter alone: VELTOR"},
      {"gi0\rmHI", "type the message and press Enter; Enter alone: VELTOR"},
      {"gi0\rt", depthMap},             // the key after the file is saved
      {"gi0\rmHI\r", depthMap},
      {"gi0\rtx", depthMap},            // and the menu after it
      {"gi0\rtxz", ""},                 // until the next key
      {"gp0\r", "PTVELTOR.BMP 100x100 written, palette: PTVELTOR.BMP's random palette"},
      {"gc0\r", "VELTOR.MAP written, palette: VELTOR.MAP's random palette"},
  };
  for (const Case& c : cases) {
    std::string last = "no wait";
    RunScript(c.Keys, [&] { last = PcHint(); });
    EXPECT_EQ(last, c.Hint) << c.Keys;
  }
}
