// The seam to a device: what a front end leaves out stays a no-op, and the one
// frame pacing that every front end's frame point asks.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "pc/BesideScreen.h"
#include "pc/Device.h"
#include "pc/FramePacing.h"
#include "pc/Keyboard.h"
#include "pc/RunError.h"

static int Presents, Looks, Notices;
static void CountPresent() { ++Presents; }
static void CountLook() { ++Looks; }
static void CountNotice(const char*) { ++Notices; }

TEST(DeviceHooks, HooksAFrontEndLeavesOutDoNothingAndTheInputEnds) {
  Presents = Notices = 0;
  PcInstallDevice({.Present = CountPresent, .Notice = CountNotice});
  PcFramePoint(), PcTone(550), PcSilence(), PcDelay(200), PcGraphicsChanged(true);
  PcNotice("note");
  EXPECT_EQ(Notices, 1);
  KbClear();
  try {
    PcWaitForKey("a line was awaited");
    ADD_FAILURE() << "a wait with no keys to come returned";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.Code, ExitInputEnded);
    EXPECT_NE(stop.Message.find("a line was awaited"), std::string::npos) << stop.Message;
  }
  EXPECT_EQ(Presents, 1) << "the screen is presented before the wait";
  PcResetDevice();
}

// Only every FramePointsPerClockCheck-th frame point looks; it presents when a
// frame is due, and a new screen's first frame waits one interval.
TEST(FramePacing, FramePointsLookEverySoOftenAndPresentWhenAFrameIsDue) {
  struct Case {
    const char* Name;
    std::chrono::steady_clock::duration Interval;
    bool PacedFromNow;
    int Presents;
  } cases[] = {
      {"no interval: every look presents", std::chrono::steady_clock::duration::zero(), true, 4},
      {"the first frame of a new screen waits its interval", std::chrono::hours(1), true, 0},
      {"a frame long overdue comes at the first look, then waits", std::chrono::hours(1), false, 1},
  };
  for (const Case& c : cases) {
    FramePacing pacing = {c.Interval, 0, {}, 0};
    if (c.PacedFromNow) PcPaceFromNow(pacing);
    Presents = Looks = 0;
    for (int i = 0; i < 4 * FramePointsPerClockCheck + FramePointsPerClockCheck - 1; ++i)
      PcPacedFrame(pacing, CountLook, CountPresent);
    EXPECT_EQ(Looks, 4) << c.Name;
    EXPECT_EQ(Presents, c.Presents) << c.Name;
  }
}

// The last notice stays for a front end to show beside the screen until the
// display switches screens or it is cleared; a refusal's notice is counted too.
TEST(DeviceHooks, TheLastNoticeStaysUntilTheScreenChangesAndRefusalsAreCounted) {
  PcResetDevice();
  PcForgetRefusals();
  const uint64_t start = PcNoticeGeneration();
  PcNotice("first");
  PcNotice("second");
  EXPECT_EQ(PcLastNotice(), "second");
  EXPECT_EQ(PcNoticeGeneration(), start + 2);
  EXPECT_FALSE(PcAnyRefusal()) << "a plain notice is no refusal";
  PcGraphicsChanged(true);
  EXPECT_EQ(PcLastNotice(), "");
  PcNoticeRefusal("Not done: x");
  EXPECT_EQ(PcLastNotice(), "Not done: x");
  EXPECT_TRUE(PcAnyRefusal());
  const uint64_t before = PcNoticeGeneration();
  PcClearNotice();
  EXPECT_EQ(PcLastNotice(), "");
  EXPECT_GT(PcNoticeGeneration(), before);
  PcClearNotice();  // nothing to clear: no change for a front end to draw
  EXPECT_EQ(PcNoticeGeneration(), before + 1);
  EXPECT_EQ(PcLastNotice().size(), 0u);
  PcNotice(std::string(1000, 'n').c_str());  // kept cut to what the record holds
  EXPECT_EQ(PcLastNotice(), std::string(256, 'n'));
  PcForgetRefusals();
  EXPECT_FALSE(PcAnyRefusal());
  PcResetDevice();
}

// A text beside the screen longer than its record is cut at its end, never at its
// start; even one character of notice is cleared; a device installed anew finds
// none of what the run before it left there.
TEST(DeviceHooks, TextsBesideTheScreenAreCutAtTheEndAndStartEmptyOnANewDevice) {
  PcResetDevice();
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('a' + i % 26);
  PcSetHint(text);
  EXPECT_EQ(PcHint(), text.substr(0, PcHintCapacity));
  PcNotice(text.c_str());
  EXPECT_EQ(PcLastNotice(), text.substr(0, 256));
  PcNotice("x");
  PcClearNotice();
  EXPECT_EQ(PcLastNotice(), "");

  PcSetHint("a hint");
  PcSetKeys("Q Quit");
  PcSetLineAwaited(true);
  PcNotice("a notice");
  PcInstallDevice({.Present = CountPresent});
  EXPECT_EQ(PcHint(), "");
  EXPECT_EQ(PcKeys(), "");
  EXPECT_FALSE(PcLineAwaited());
  EXPECT_EQ(PcLastNotice(), "");
  PcResetDevice();
}

namespace {
std::chrono::steady_clock::time_point FakeNow;
std::chrono::steady_clock::duration PresentCost;
int SlowPresents;
std::chrono::steady_clock::time_point ReadFakeClock() { return FakeNow; }
void SlowPresent() {
  ++SlowPresents;
  FakeNow += PresentCost;
}
}  // namespace

// On a clock of the test's own: drawing moves it 10 us a frame point, a present by
// its cost. A present dearer than the interval's share makes the next wait
// DrawingPerPresenting times its cost; a cheap one waits the interval.
TEST(FramePacing, ASlowPresentPushesTheNextOneOutByItsShare) {
  using namespace std::chrono;
  struct Case {
    const char* Name;
    steady_clock::duration Cost;
    int Presents;
  } cases[] = {
      // The first at 16 ms, then one every 16.1 ms (the interval after the present's end).
      {"a quick present comes every interval", microseconds(100), 180},
      // The first at 16 ms, then one every 500 ms: 50 presenting and 9 x 50 drawing.
      {"a slow present takes a tenth of the time", milliseconds(50), 6},
  };
  PcUsePacingClock(ReadFakeClock);
  for (const Case& c : cases) {
    FakeNow = steady_clock::time_point{} + hours(1);
    PresentCost = c.Cost;
    SlowPresents = 0;
    FramePacing pacing = {milliseconds(16), 9, {}, 0};
    PcPaceFromNow(pacing);
    const steady_clock::time_point end = FakeNow + milliseconds(2900);
    while (FakeNow < end) {
      FakeNow += microseconds(10);
      PcPacedFrame(pacing, nullptr, SlowPresent);
    }
    EXPECT_EQ(SlowPresents, c.Presents) << c.Name;
  }
  PcUsePacingClock(nullptr);
}
