// The notice at H when the depth map's highest height, times the z-scale, leaves
// less than a third of the repeat distance: given before the stereogram is
// drawn, naming the setting to change, and changing nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "pc/Device.h"
#include "shared/Globals.h"

namespace {

constexpr int Width = 24;  // sixteen columns and a tail of eight

// A two-row depth map of height 1 with one column at 'highest', in the top
// (second stored) row.
std::vector<uint8_t> DepthWithPeak(int column, uint8_t highest) {
  Row bottom(Width, 1), top(Width, 1);
  top[static_cast<size_t>(column)] = highest;
  return StoredBmp8({bottom, top});
}

struct NoticeCase {
  const char* Label;
  const char* HideType;
  double ZScale;
  int Repeat;
  int Column;
  uint8_t Highest;
  const char* Notice;  // "" where none is given
};

const NoticeCase NoticeCases[] = {
    {"a third left exactly", "NORMAL", 1.0, 30, 3, 20, ""},
    {"one pixel less than a third", "NORMAL", 1.0, 30, 3, 21,
     "heights up to 21 at Z-Scale 1.000 leave less than a third of the repeat 30: press Z for 0.952 or less"},
    {"the peak in the columns after the last sixteen", "NORMAL", 1.0, 30, 21, 21,
     "heights up to 21 at Z-Scale 1.000 leave less than a third of the repeat 30: press Z for 0.952 or less"},
    {"twice the depth", "NORMAL", 2.0, 30, 9, 11,
     "heights up to 11 at Z-Scale 2.000 leave less than a third of the repeat 30: press Z for 1.818 or less"},
    {"a half rounds to the even shift 20", "NORMAL", 0.5, 30, 0, 41, ""},
    {"a half rounds to the even shift 22", "NORMAL", 0.5, 30, 23, 43,
     "heights up to 43 at Z-Scale 0.500 leave less than a third of the repeat 30: press Z for 0.465 or less"},
    {"the whole grey range at the start-up settings", "NORMAL", 1.0, 100, 12, 255,
     "heights up to 255 at Z-Scale 1.000 leave less than a third of the repeat 100: press Z for 0.258 or less"},
    {"inverted heights lengthen the repeat", "INVERT", 2.0, 30, 5, 255, ""},
    {"flat", "NORMAL", 0.0, 30, 5, 255, ""},
};

// What the notice hook saw: its text, and whether the bottom screen row, the
// first the stereogram draws over, still showed the depth map then.
std::vector<std::string> Seen;
bool DepthStillShown;

void WatchNotice(const char* text) {
  Seen.emplace_back(text);
  DepthStillShown = ScreenPixels(1, Width) == Row(Width, 1);
}

std::vector<std::string> NoticesOfHide(const NoticeCase& c, double zScale) {
  // The pattern's palette: an all-black one would be told too.
  PrepareHide({.Symmetry = "SYMM", .HideType = c.HideType, .ZScale = zScale, .Repeat = c.Repeat}, "0\rOx");
  Seen.clear();
  DepthStillShown = false;
  Device.Notice = WatchNotice;
  Hide();
  return Seen;
}

class DepthNoticeTest : public WorkFolderTest {};

TEST_F(DepthNoticeTest, GivenBeforeDrawingWhereLessThanAThirdOfTheRepeatIsLeft) {
  Row pattern(64);
  for (size_t x = 0; x < pattern.size(); ++x) pattern[x] = static_cast<uint8_t>(x);
  WriteFileBytes(PatternName, StoredBmp8({pattern, pattern}));
  for (const NoticeCase& c : NoticeCases) {
    SCOPED_TRACE(c.Label);
    WriteFileBytes(DepthName, DepthWithPeak(c.Column, c.Highest));
    const std::vector<std::string> notices = NoticesOfHide(c, c.ZScale);
    EXPECT_EQ(ReadFileBytes(OutputName).size(), 1078u + 2 * Width) << "the picture is made all the same";
    if (*c.Notice == 0) {
      EXPECT_TRUE(notices.empty()) << notices.front();
      continue;
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], c.Notice);
    EXPECT_TRUE(DepthStillShown) << "the notice came after the drawing began";
  }
}

TEST_F(DepthNoticeTest, TheZScaleItSuggestsLeavesAThird) {
  WriteFileBytes(PatternName, StoredBmp8({Row(64, 7)}));
  for (const NoticeCase& c : NoticeCases) {
    if (*c.Notice == 0) continue;
    SCOPED_TRACE(c.Label);
    WriteFileBytes(DepthName, DepthWithPeak(c.Column, c.Highest));
    double suggested = 0;
    ASSERT_EQ(std::sscanf(std::string(c.Notice).substr(std::string(c.Notice).find("press Z for ")).c_str(),
                          "press Z for %lf", &suggested),
              1);
    EXPECT_TRUE(NoticesOfHide(c, suggested).empty()) << suggested;
  }
}

}  // namespace
