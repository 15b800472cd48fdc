#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "PaletteFixture.h"
#include "palette/Palette.h"
#include "pc/BesideScreen.h"
#include "pc/Device.h"
#include "pc/Random.h"
#include "pc/RunError.h"

namespace {

void ExpectBoth(const Snapshot& s, int from = 0, int to = 256) {
  for (int k = from; k < to; ++k) ExpectEntry(k, s.Working[k]);
}

// What RandomizePalette leaves from a given seed, marked palettes around it.
Snapshot WalkFrom(uint32_t seed, uint16_t degree) {
  FillMarkers();
  SetRandomSeed(seed);
  RandomizePalette(degree);
  return Take();
}

void FillFilePalette() {
  for (int i = 0; i < 256; ++i) FilePalette[i] = RgbQuad{uint8_t(i), uint8_t(i ^ 0x55), uint8_t(255 - i), 0};
  ImageHeader.Info.biBitCount = 8;
}

}  // namespace

class PaletteLoopTest : public PaletteTest {
 protected:
  void StartLoop(const std::string& script) {
    Start(script);
    SetText(Settings.ColorMapName, "LOOP.MAP");
    FillFilePalette();
  }
};

TEST_F(PaletteLoopTest, AnyOtherKeyLeavesAfterItsBeepAndChangesNothing) {
  const char* keys[] = {"x", "X", "9", "\r", "\x1b", "\x1b[A", "\x1bOP", " ", "\t", "q", "\x7f"};
  for (const char* key : keys) {
    SCOPED_TRACE(testing::PrintToString(std::string(key)));
    StartLoop(key);
    PaletteChoiceLoop(256);  // the script holds nothing more: asking again would stop the run
    EXPECT_EQ(Headless.Tones, (std::vector<int>{BeepHertz, 0, BeepHertz, 0}));
    EXPECT_EQ(Headless.DelayMilliseconds, 400);
    EXPECT_EQ(Headless.KeysHandedOut, 1);
    ExpectMarkersFrom(0);
  }
}

TEST_F(PaletteLoopTest, DigitsGiveTheirPowerOfTwoAsDegree) {
  for (int d = 0; d <= 8; ++d) {
    SCOPED_TRACE(d);
    Start();
    Snapshot expected = WalkFrom(70 + d, uint16_t(1 << d));
    StartLoop(std::string(1, char('0' + d)) + "x");
    SetRandomSeed(70 + d);
    PaletteChoiceLoop(256);
    ExpectBoth(expected);
    EXPECT_EQ(Beeps(), 3);
  }
}

TEST_F(PaletteLoopTest, MLoadsTheColourMapAndOTheFilePaletteInEitherCase) {
  WriteFileBytes("LOOP.MAP", {'1', ' ', '2', ' ', '3', '\r', '\n', '4', ' ', '5', ' ', '6', '\r', '\n'});
  for (const char* key : {"M", "m"}) {
    StartLoop(std::string(key) + "x");
    PaletteChoiceLoop(256);
    ExpectEntry(0, {1, 2, 3});
    ExpectEntry(1, {4, 5, 6});
    ExpectMarkersFrom(2);
    EXPECT_EQ(Beeps(), 3);
  }
  for (const char* key : {"O", "o"}) {
    StartLoop(std::string(key) + "x");
    PaletteChoiceLoop(256);
    for (int i = 0; i < 256; ++i) ExpectEntry(i, {255 - i, i ^ 0x55, i});
    EXPECT_EQ(Beeps(), 3);
  }
}

TEST_F(PaletteLoopTest, BeepsOnEntryAndAfterEveryKey) {
  WriteFileBytes("LOOP.MAP", {'9', ' ', '9', ' ', '9', '\r', '\n'});
  std::vector<int> beepsAtWait;
  HeadlessStart("0Mo8\r", [&] { beepsAtWait.push_back(Beeps()); });
  SetText(Settings.ColorMapName, "LOOP.MAP");
  FillFilePalette();
  SetRandomSeed(31);
  PaletteChoiceLoop(256);
  EXPECT_EQ(beepsAtWait, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Beeps(), 6);
  // M and O draw no random numbers: the last palette is the second walk from the seed.
  Snapshot loopEnd = Take();
  SetRandomSeed(31);
  RandomizePalette(1);
  RandomizePalette(256);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(loopEnd.Working[k], WorkingAt(k)) << k;
}

TEST_F(PaletteLoopTest, AMissingColourMapStopsTheLoop) {
  StartLoop("Mx");
  ProgramStop stop = StopOf([&] { PaletteChoiceLoop(256); });
  EXPECT_EQ(stop.Code, ErrorFileNotFound);
  EXPECT_EQ(Beeps(), 1);
}

// Where a colour map that fails is only noted, a stop met while the map is read
// (a signal, the window closed) still ends the run, whatever its number: only
// the map's own failures are noted.
TEST_F(PaletteLoopTest, AStopWhileTheColourMapIsReadEndsTheRunWhereFailuresAreNoted) {
  // Megabytes of blanks before the first number: the read passes frame points.
  WriteFileBytes("LOOP.MAP", {});
  std::filesystem::resize_file("LOOP.MAP", 4 << 20);
  static int stopCode;
  for (int code : {0, 143, ErrorFileNotFound, ErrorDiskRead, ErrorInvalidNumber}) {
    SCOPED_TRACE(code);
    StartLoop("Mx");
    stopCode = code;
    Device.FramePoint = [] { throw ProgramStop{stopCode, "stopped"}; };
    ProgramStop stop = StopOf([&] { PaletteChoiceLoop(256, MapFailure::Noted, "write", "pattern's"); });
    EXPECT_EQ(stop.Code, code);
    EXPECT_EQ(stop.Message, "stopped");
    EXPECT_TRUE(Headless.Notices.empty());
    EXPECT_FALSE(PcAnyRefusal());
    ExpectMarkersFrom(0);
  }
}
