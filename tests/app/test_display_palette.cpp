// The palette keys through the menu: D, I shows a picture, then palette keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "palette/PaletteFixture.h"
#include "pc/RunError.h"
#include "support/ProgramSupport.h"

// The whole program: D, I shows TORUS.BMP, mode 2, then palette keys.
class DisplayPaletteTest : public WorkFolderTest {
 protected:
  static constexpr int Width = 640, Height = 480;
  void SetUp() override {
    WorkFolderTest::SetUp();
    WritePatternFile("PT1.BMP", 100);
    Rows.assign(Height, std::vector<uint8_t>(Width));
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) Rows[size_t(y)][size_t(x)] = uint8_t((x * 7 + y * 13 + (x > y ? 100 : 0)) & 255);
    WriteFileBytes("TORUS.BMP", MakeBmp8(Rows));
  }
  bool FramebufferMatches() const {
    if (Graphics.Width != Width || Graphics.Height != Height) return false;
    for (int y = 0; y < Height; ++y)
      if (!std::equal(Rows[size_t(y)].begin(), Rows[size_t(y)].end(), Graphics.Pixels + y * Width)) return false;
    return true;
  }
  std::vector<std::vector<uint8_t>> Rows;  // Rows[0] is the top row
};

TEST_F(DisplayPaletteTest, PaletteKeysRecolourTheShownPicture) {
  WriteFileBytes("KOR1.MAP", {'1', '0', ' ', '2', '0', ' ', '3', '0', '\r', '\n', '4', '0', ' ', '5', '0', ' ', '6', '0', '\r', '\n'});
  // Keys handed out: d i 2 \n | O 0 M x | q. Each snapshot is taken while the program
  // waits for the next key.
  std::vector<Snapshot> atWait;
  std::vector<int> beepsAtWait;
  bool pictureShown = false, openAtMenu = true;
  ProgramEnd end = RunScript("di2\nO0Mxq", [&] {
    int handed = Headless.KeysHandedOut;
    atWait.push_back(Take());
    beepsAtWait.push_back(Beeps());
    if (handed == 4) pictureShown = FramebufferMatches();
    if (handed == 8) openAtMenu = Graphics.Open;
  });
  ASSERT_EQ(end.Code, 0) << end.Message;
  ASSERT_EQ(atWait.size(), 9u);
  EXPECT_TRUE(pictureShown) << "framebuffer rows differ from the file's rows";
  EXPECT_FALSE(openAtMenu);
  EXPECT_EQ((std::vector<int>(beepsAtWait.begin() + 4, beepsAtWait.end())), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Beeps(), 5);

  // Before any key: the screen's default palette, WorkingPalette still all zero.
  uint8_t defaults[256][3];
  GkDefaultPalette(defaults);
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(atWait[4].Display[k], (Rgb{defaults[k][0], defaults[k][1], defaults[k][2]})) << k;
    EXPECT_EQ(atWait[4].Working[k], (Rgb{0, 0, 0})) << k;
  }
  // O: the file's palette (blue i, green 255-i, red i/2 in the fixture), red from byte 2.
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(atWait[5].Working[k], (Rgb{k / 2, 255 - k, k})) << k;
    EXPECT_EQ(atWait[5].Display[k], atWait[5].Working[k]) << k;
  }
  // 0: a degree-1 ramp, one channel +0 or +1 per entry.
  for (int k = 1; k < 256; ++k) {
    int changed = 0;
    for (int c = 0; c < 3; ++c) {
      int step = (atWait[6].Working[k][c] - atWait[6].Working[k - 1][c] + 256) % 256;
      EXPECT_LE(step, 1) << k;
      changed += step;
    }
    EXPECT_LE(changed, 1) << k;
    EXPECT_EQ(atWait[6].Display[k], atWait[6].Working[k]) << k;
  }
  // M: two lines of the map over the ramp.
  EXPECT_EQ(atWait[7].Working[0], (Rgb{10, 20, 30}));
  EXPECT_EQ(atWait[7].Working[1], (Rgb{40, 50, 60}));
  for (int k = 0; k < 256; ++k) {
    if (k >= 2) { EXPECT_EQ(atWait[7].Working[k], atWait[6].Working[k]) << k; }
    EXPECT_EQ(atWait[7].Display[k], atWait[7].Working[k]) << k;
  }
  // Leaving keeps WorkingPalette for the next file written.
  for (int k = 0; k < 256; ++k) EXPECT_EQ(WorkingAt(k), atWait[7].Working[k]) << k;
}

TEST_F(DisplayPaletteTest, ARefusedColourMapReturnsToTheMenuKeepingThePalette) {
  WriteFileBytes("KOR1.MAP", {'1', ' ', '2', ' ', '3', '\r', '\n', '4', ' ', '5', ' ', '2', '5', '6', '\r', '\n'});
  std::vector<std::string> refusalRow;
  bool openAtRefusal = true;
  ProgramEnd end = RunScript("di2\nOM q", [&] {
    if (Headless.KeysHandedOut == 6) {
      refusalRow.push_back(ScreenRow(1));
      openAtRefusal = Graphics.Open;
    }
  });
  ASSERT_EQ(end.Code, 1) << end.Message;
  ASSERT_EQ(refusalRow.size(), 1u);
  EXPECT_EQ(refusalRow[0], "Not done: KOR1.MAP, line 2: 256 is not a colour value 0..255");
  EXPECT_FALSE(openAtRefusal);
  EXPECT_EQ(Beeps(), 2);  // entry and O; the refused M unwinds before its beep
  for (int k = 0; k < 256; ++k) EXPECT_EQ(WorkingAt(k), (Rgb{k / 2, 255 - k, k})) << k;
}

TEST_F(DisplayPaletteTest, AMissingColourMapEndsTheProgramWithError2) {
  ProgramEnd end = RunScript("di2\nMxq");
  EXPECT_EQ(end.Code, ErrorFileNotFound);
  EXPECT_EQ(end.Message.rfind("Runtime error 2", 0), 0u) << end.Message;
  EXPECT_FALSE(Graphics.Open);
}

// O after D takes as many entries as the shown picture's palette holds: a 4-bit
// picture's 16, the rest of both palettes as they were.
TEST_F(DisplayPaletteTest, OTakesAsManyEntriesAsTheShownPictureHolds) {
  BmpFixture f;
  f.BitCount = 4, f.PaletteEntries = 16, f.ClrUsed = 16, f.Width = 8, f.Height = 2;
  f.Pixels.assign(8, 0x12);
  WriteFileBytes("TORUS.BMP", MakeBmp(f));
  Snapshot before{}, afterO{};
  ProgramEnd end = RunScript("di2\nOxq", [&] {
    if (Headless.KeysHandedOut == 4) before = Take();
    if (Headless.KeysHandedOut == 5) afterO = Take();
  });
  ASSERT_EQ(end.Code, 0) << end.Message;
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(afterO.Working[k], (Rgb{k / 2, 255 - k, k})) << k;
    EXPECT_EQ(afterO.Display[k], afterO.Working[k]) << k;
  }
  for (int k = 16; k < 256; ++k) {
    EXPECT_EQ(afterO.Working[k], before.Working[k]) << k;
    EXPECT_EQ(afterO.Display[k], before.Display[k]) << k;
  }
}
