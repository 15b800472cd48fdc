// GenerateDepthMap: VELTOR.BMP is the screen, bottom row first, with the marks
// of the save kept out of it, a random palette, the confirmation, the beep and
// one key; no setting changes.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GenerateFixture.h"
#include "generate/Generate.h"
#include "graphics/Graphics.h"
#include "pc/Device.h"

namespace {

using GenerateTest = WorkFolderTest;

// What the screen held when the beep started and when the generator waited for its last key.
struct DepthMapRun {
  Screen AtBeep;
  Screen AtLastKey;
  std::vector<int> TonesAtLastKey;
  int KeysTaken;
};

Screen ScreenAtTone;
void RecordToneWithScreen(int hertz) {
  ScreenAtTone = ScreenCopy();
  Headless.Tones.push_back(hertz);
}

// Mode 2 and Enter, the shape's key, then Enter as the key that closes: four keys.
DepthMapRun RunDepthMap(const std::string& shapeKeys) {
  DepthMapRun run;
  HeadlessStart("2\r" + shapeKeys + "\r", [&] {
    if (Graphics.Open && !Headless.Tones.empty() && run.AtLastKey.empty()) {
      run.AtLastKey = ScreenCopy();
      run.TonesAtLastKey = Headless.Tones;
    }
  });
  ScreenAtTone.clear();
  Device.Tone = RecordToneWithScreen;
  GenerateDepthMap();
  EXPECT_FALSE(Graphics.Open);
  run.AtBeep = ScreenAtTone;
  run.KeysTaken = Headless.KeysHandedOut;
  return run;
}

// The screen the generator leaves in the 640 x 480 mode: the shape, the marks of
// the save at the left edge, the confirmation over them.
Screen FinalScreen(const std::vector<uint8_t>& file) {
  HeadlessStart("2\r");
  OpenGraphics();
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) GkPutPixel(x, y, static_cast<uint8_t>(FilePixel(file, 640, 480, x, y)));
  for (int y = 0; y < 480; ++y) GkPutPixel(0, y, static_cast<uint8_t>(y % 256));
  GkSetColor(12);
  GkSetTextJustify(CenterTextHorizontal, CenterTextVertical);
  GkOutTextXY(319, 20, "File saved as VELTOR.BMP");
  return ScreenCopy();
}

void ExpectDepthMapHeader(const std::vector<uint8_t>& file) {
  ASSERT_EQ(file.size(), 1078u + 640 * 480);
  const BitmapHeader h = FileHeader(file);
  EXPECT_EQ(h.File.bfType, BitmapSignature);
  EXPECT_EQ(h.File.bfSize, 1078 + 640 * 480);
  EXPECT_EQ(h.File.bfOffBits, 1078);
  EXPECT_EQ(h.Info.biSize, 40);
  EXPECT_EQ(h.Info.biWidth, 640);
  EXPECT_EQ(h.Info.biHeight, 480);
  EXPECT_EQ(h.Info.biPlanes, 1);
  EXPECT_EQ(h.Info.biBitCount, 8);
  EXPECT_EQ(h.Info.biCompression, 0);
  EXPECT_EQ(h.Info.biSizeImage, 640 * 480);
  EXPECT_EQ(h.Info.biClrUsed, 256);
  EXPECT_EQ(h.Info.biClrImportant, 0);
  // The shared header holds what was written, so the next question shows this size.
  uint8_t written[BitmapHeadersSize];
  EncodeBitmapHeaders(ImageHeader, written);
  EXPECT_EQ(std::memcmp(written, file.data(), BitmapHeadersSize), 0);
}

TEST_F(GenerateTest, DepthMapIsTheScreenBottomRowFirstWithoutTheMarks) {
  const DepthMapRun run = RunDepthMap("W");
  EXPECT_EQ(run.KeysTaken, 4) << "the closing key was taken";
  const std::vector<uint8_t> file = ReadFileBytes("VELTOR.BMP");
  ExpectDepthMapHeader(file);
  // The first stored row is the bottom screen row; the left column holds the
  // waves' own heights, not the marks drawn after each row was saved.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const double bump = std::cos(x / 64.0) * std::sin(y / 64.0);
      ASSERT_EQ(FilePixel(file, 640, 480, x, y), std::nearbyint(16 * bump * bump)) << "(" << x << ", " << y << ")";
    }
  EXPECT_EQ(file[1078 + 379 * 640], 16);  // (0, 100), stored 379 rows above the first
  ExpectPaletteBlockIsWorkingPalette(file);
  EXPECT_EQ(run.TonesAtLastKey, (std::vector<int>{550, 0}));
  const Screen final = FinalScreen(file);
  EXPECT_TRUE(run.AtLastKey == final) << "shape, marks and confirmation";
  EXPECT_TRUE(run.AtBeep == final) << "the confirmation is there when the beep sounds";
  ExpectImageMagickReads("VELTOR.BMP", file);
}

TEST_F(GenerateTest, DepthMapLeavesEverySettingAsItWas) {
  HeadlessStart("");
  SetText(Settings.InputName, "IN.BMP");
  SetText(Settings.PatternName, "PAT.BMP");
  SetText(Settings.OutputName, "OUT.BMP");
  SetText(Settings.ColorMapName, "MY.MAP");
  SetText(Settings.Symmetry, "RTL");
  SetText(Settings.HideType, "INVERT");
  Settings.ZScale = 0.25, Settings.RepeatScale = 40, Settings.RepeatMax = 90, Settings.OutputCreated = true;
  const SettingsRecord before = Settings;
  HeadlessStart("2\rT\r");
  Settings = before;
  GenerateDepthMap();
  EXPECT_STREQ(Settings.InputName, "IN.BMP");
  EXPECT_STREQ(Settings.PatternName, "PAT.BMP");
  EXPECT_STREQ(Settings.OutputName, "OUT.BMP");
  EXPECT_STREQ(Settings.ColorMapName, "MY.MAP");
  EXPECT_STREQ(Settings.Symmetry, "RTL");
  EXPECT_STREQ(Settings.HideType, "INVERT");
  EXPECT_EQ(Settings.ZScale, 0.25);
  EXPECT_EQ(Settings.RepeatScale, 40);
  EXPECT_EQ(Settings.RepeatMax, 90);
  EXPECT_TRUE(Settings.OutputCreated);
}

TEST_F(GenerateTest, OtherKeysSaveAFlatMapWithTheTextBeepAndKeyWait) {
  for (const char* key : {"\r", "\x1b", "7", "\x1b[A"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(key)));
    const DepthMapRun run = RunDepthMap(key);
    EXPECT_EQ(run.KeysTaken, 4) << "the closing key was taken";
    const std::vector<uint8_t> file = ReadFileBytes("VELTOR.BMP");
    ExpectDepthMapHeader(file);
    EXPECT_EQ(std::count(file.begin() + 1078, file.end(), 0), 640 * 480) << "every height 0";
    ExpectPaletteBlockIsWorkingPalette(file);
    EXPECT_EQ(run.TonesAtLastKey, (std::vector<int>{550, 0}));
    EXPECT_TRUE(run.AtLastKey == FinalScreen(file));
  }
}

TEST_F(GenerateTest, DepthMapStoppedBeforeItIsCompleteLeavesThePreviousFile) {
  WriteFileBytes("VELTOR.BMP", {1, 2, 3});
  // The scripted input ends at the shape options, with the file's headers written.
  HeadlessStart("2\r");
  EXPECT_EQ(StopOf(GenerateDepthMap).Code, ExitInputEnded);
  EXPECT_EQ(ReadFileBytes("VELTOR.BMP"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"VELTOR.BMP"}));
}

}  // namespace
