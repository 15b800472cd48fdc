// The engine as the menu runs it: a whole hide from the keyboard, and the
// requests it refuses, which go back to the menu with every file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "support/ProgramSupport.h"
#include "shared/Globals.h"
#include "pc/GraphicsKernel.h"
#include "pc/TextScreen.h"

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The text screen as one stream, so a message that wraps at column 80 reads whole.
std::string ScreenStream() {
  std::string text;
  for (int row = 1; row <= TextRows; ++row) {
    std::string line = ScreenRow(row);
    line.resize(TextColumns, ' ');
    text += line;
  }
  return text;
}

class EngineMenuTest : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    WriteFileBytes("PT1.BMP", StoredBmp8({{10, 11, 12, 13}, {20, 21, 22, 23}}));
    WriteFileBytes("TORUS.BMP", StoredBmp8({{0, 5, 0, 0, 0, 0}, {0, 3, 0, 0, 0, 0}}));
  }
};

TEST_F(EngineMenuTest, HideFromTheMenuWritesTheOutputAndUnlocksIt) {
  ProgramEnd end = RunScript("Z0.5\rSLH2\rxq");
  EXPECT_EQ(end.Code, 0);
  const std::vector<uint8_t> out = ReadFileBytes("HIDDEN.BMP");
  ASSERT_EQ(out.size(), 1078u + 16);
  EXPECT_EQ(StoredRow(out, 6, 0), (Row{12, 11, 10, 11, 12, 11}));
  EXPECT_EQ(StoredRow(out, 6, 1), (Row{22, 21, 20, 21, 22, 21}));
  EXPECT_TRUE(Settings.OutputCreated);
  EXPECT_FALSE(Graphics.Open);
  EXPECT_EQ(ScreenRow(1).substr(0, 6), "VELTOR");  // back on the menu
}

TEST_F(EngineMenuTest, GenerateOutputRunsTheSameHide) {
  ProgramEnd end = RunScript("GO2\rxq");
  EXPECT_EQ(end.Code, 0);
  // R 4 from the pattern's width, the start-up "SYMM" and ZScale 1.
  EXPECT_EQ(ReadFileBytes("HIDDEN.BMP").size(), 1078u + 16);
  EXPECT_TRUE(Settings.OutputCreated);
}

struct RefusalCase {
  const char* Name;
  std::function<void()> Arrange;  // spoils one of the files the start-up fixture wrote
  const char* Keys;               // typed before H
  const char* Message;            // a part of what the screen says
};

void PatchFile(const char* name, size_t at, uint32_t value) {
  std::vector<uint8_t> bytes = ReadFileBytes(name);
  Put32(bytes, at, value);
  WriteFileBytes(name, bytes);
}

std::vector<uint8_t> FourBitPicture(int width) {
  BmpFixture f;
  f.BitCount = 4, f.PaletteEntries = 16, f.Width = width, f.Height = 2;
  f.Pixels.assign(16, 1);
  return MakeBmp(f);
}

// An RLE8 pattern 4 wide whose second stored row decodes to more than the row buffer holds.
std::vector<uint8_t> OverlongRlePattern() {
  BmpFixture f;
  f.Width = 4, f.Height = 2, f.Compression = 1;
  f.Pixels = {4, 7, 0, 0};
  for (int run = 0; run < 10; ++run) f.Pixels.insert(f.Pixels.end(), {255, 1});
  f.Pixels.insert(f.Pixels.end(), {0, 0, 0, 1});
  return MakeBmp(f);
}

// A 6 x 2 RLE8 depth map whose pixel data is said to start at 'offBits'.
std::vector<uint8_t> RleDepthMapAt(int32_t offBits) {
  BmpFixture f;
  f.Width = 6, f.Height = 2, f.Compression = 1;
  f.Pixels = {6, 1, 0, 0, 6, 2, 0, 1};
  std::vector<uint8_t> bytes = MakeBmp(f);
  Put32(bytes, 10, static_cast<uint32_t>(offBits));
  return bytes;
}

std::vector<uint8_t> RlePatternAt(int32_t offBits) {
  BmpFixture f;
  f.Width = 4, f.Height = 1, f.Compression = 1;
  f.Pixels = {4, 7};
  std::vector<uint8_t> bytes = MakeBmp(f);
  Put32(bytes, 10, static_cast<uint32_t>(offBits));
  return bytes;
}

const RefusalCase RefusalCases[] = {
    {"OverlongPatternRow", [] { WriteFileBytes("PT1.BMP", OverlongRlePattern()); }, "",
     "PT1.BMP: an RLE8 row decodes to more than 2048 pixels"},
    {"TooWide", [] { PatchFile("TORUS.BMP", 18, 2049); }, "", "TORUS.BMP is 2049 pixels wide"},
    {"NegativeWidth", [] { PatchFile("TORUS.BMP", 18, uint32_t(-6)); }, "", "TORUS.BMP is -6 pixels wide"},
    {"TooHigh", [] { PatchFile("TORUS.BMP", 22, 32768); }, "", "TORUS.BMP is 32768 rows high"},
    {"NegativeHeight", [] { PatchFile("TORUS.BMP", 22, uint32_t(-2)); }, "", "negative height (-2)"},
    {"FourBitDepthMap", [] { WriteFileBytes("TORUS.BMP", FourBitPicture(6)); }, "",
     "TORUS.BMP has 4 bits per pixel"},
    {"FourBitPattern", [] { WriteFileBytes("PT1.BMP", FourBitPicture(4)); }, "", "PT1.BMP has 4 bits per pixel"},
    {"TooWidePattern", [] { PatchFile("PT1.BMP", 18, 2049); }, "R32\r", "PT1.BMP is 2049 pixels wide"},
    {"RepeatZero", [] { WritePatternFile("PT1.BMP", 0); }, "", "Repeat Scale of 0 is outside 1..511"},
    {"RepeatTooLarge", [] { WritePatternFile("PT1.BMP", 600); }, "", "Repeat Scale of 600 is outside 1..511"},
    {"OutputIsTheDepthMap", [] {}, "COtorus.bmp\r", "torus.bmp is the depth map itself"},
    {"OutputIsThePattern", [] {}, "CO./pt1.BMP\r", "./pt1.BMP is the pattern itself"},
    {"OutputTooLarge", [] { PatchFile("TORUS.BMP", 10, 0x7FFFFFF0); }, "", "larger than a BMP file can say"},
    {"CompressionOutOfRange", [] { PatchFile("TORUS.BMP", 30, 70000); }, "", "unknown compression (70000)"},
    {"PatternCompressionTwo", [] { PatchFile("PT1.BMP", 30, 2); }, "", "PT1.BMP: compression 2 is neither"},
    {"RleDepthDataPastTheEnd", [] { WriteFileBytes("TORUS.BMP", RleDepthMapAt(2000000000)); }, "",
     "TORUS.BMP: its pixel data would start at offset 2000000000, outside the file's"},
    {"RlePatternDataAtTheEnd", [] { WriteFileBytes("PT1.BMP", RlePatternAt(1078 + 2)); }, "",
     "PT1.BMP: its pixel data would start at offset 1080"},
    {"OutputIsTheColourMap", [] { WriteFileBytes("KOR1.MAP", {'1', ' ', '2', ' ', '3'}); }, "COKor1.Map\r",
     "Kor1.Map is the colour map KOR1.MAP"},
};

TEST_F(EngineMenuTest, RefusedRequestsReturnToTheMenuWithEveryFileAsItWas) {
  for (const RefusalCase& c : RefusalCases) {
    SCOPED_TRACE(c.Name);
    WriteFileBytes("PT1.BMP", StoredBmp8({{10, 11, 12, 13}, {20, 21, 22, 23}}));
    WriteFileBytes("TORUS.BMP", StoredBmp8({{0, 5, 0, 0, 0, 0}, {0, 3, 0, 0, 0, 0}}));
    WriteFileBytes("HIDDEN.BMP", {9, 8, 7, 6, 5});
    c.Arrange();
    const std::vector<uint8_t> depth = ReadFileBytes("TORUS.BMP");
    const std::vector<uint8_t> pattern = ReadFileBytes("PT1.BMP");
    std::string message;
    // Refused before the video-mode question, '2' is the key that leaves the
    // message; after it, the blank does. Either way the menu then reads 'q'.
    ProgramEnd end = RunScript(std::string(c.Keys) + "H2\r q", [&] {
      const std::string screen = ScreenStream();
      if (message.empty() && screen.rfind("Not done: ", 0) == 0) message = screen;
    });
    EXPECT_EQ(end.Code, 1) << end.Message;
    EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    EXPECT_EQ(ReadFileBytes("HIDDEN.BMP"), (std::vector<uint8_t>{9, 8, 7, 6, 5}));
    EXPECT_EQ(ReadFileBytes("TORUS.BMP"), depth);
    EXPECT_EQ(ReadFileBytes("PT1.BMP"), pattern);
    EXPECT_FALSE(Settings.OutputCreated);
    EXPECT_FALSE(Graphics.Open);
  }
}

TEST_F(EngineMenuTest, RefusedRequestCreatesNoOutput) {
  PatchFile("TORUS.BMP", 18, 3000);
  ProgramEnd end = RunScript("H q");
  EXPECT_EQ(end.Code, 1);
  EXPECT_FALSE(std::filesystem::exists("HIDDEN.BMP"));
}

}  // namespace

namespace {

// A colour map that cannot be loaded inside the engine's palette loop is noted, the
// loop goes on with the palette as it was, and the finished output keeps it.
TEST_F(EngineMenuTest, ColourMapFailingInThePaletteLoopKeepsTheFinishedOutput) {
  struct Case {
    const char* Name;
    std::string Map;  // empty: no file
    const char* Noted;
  } cases[] = {{"missing", "", "Runtime error 2: KOR1.MAP"},
               {"not a number", "1 2 3\r\n4 x 6\r\n", "KOR1.MAP: line 2: invalid numeric format"},
               {"out of range", "1 2 3\r\n300 0 0\r\n", "KOR1.MAP, line 2: 300 is not a colour value"}};
  ASSERT_EQ(RunScript("H2\rOxq").Code, 0);
  const std::vector<uint8_t> reference = ReadFileBytes("HIDDEN.BMP");
  ASSERT_EQ(reference.size(), 1078u + 2 * 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove("KOR1.MAP");
    if (!c.Map.empty()) WriteFileBytes("KOR1.MAP", std::vector<uint8_t>(c.Map.begin(), c.Map.end()));
    WriteFileBytes("HIDDEN.BMP", {1, 2, 3});
    // M fails; O then still acts in the loop (on the menu it would do nothing); x leaves.
    ProgramEnd end = RunScript("H2\rMOxq");
    EXPECT_EQ(end.Code, 1) << end.Message;
    // Heights up to 5 at a repeat of 4 are too deep, which H notes before it draws.
    ASSERT_EQ(Headless.Notices.size(), 2u);
    EXPECT_EQ(Headless.Notices[0].rfind("heights up to 5 ", 0), 0u) << Headless.Notices[0];
    EXPECT_NE(Headless.Notices[1].find(c.Noted), std::string::npos) << Headless.Notices[1];
    EXPECT_TRUE(Settings.OutputCreated);
    EXPECT_EQ(ReadFileBytes("HIDDEN.BMP"), reference);  // the pattern's palette, the same rows
  }
}

}  // namespace
