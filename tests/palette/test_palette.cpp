/*
 * Exercises setting palette entries, loading them from a file palette and walking them at random,
 * and checks which of the two copies, working palette and display, each path changes. The random
 * tests share one generator, so they seed it first, and their expected values depend on the exact
 * number and order of draws. StepChannel is held to hand-worked results, then ReplayWalk rebuilds
 * whole RandomizePalette walks from the same draws. Later tests look at the shape of those walks
 * through Changes.
 */
#include <gtest/gtest.h>

#include <set>

#include "palette/Palette.h"
#include "pc/Random.h"
#include "pc/RunError.h"
#include "PaletteFixture.h"

TEST_F(PaletteTest, SetPaletteEntryChangesOnlyWorkingPalette) {
  SetPaletteEntry(7, 10, 20, 30);
  SetPaletteEntry(255, 255, 0, 1);
  EXPECT_EQ(WorkingAt(7), (Rgb{10, 20, 30}));
  EXPECT_EQ(WorkingAt(255), (Rgb{255, 0, 1}));
  EXPECT_EQ(WorkingPalette[7].Zero, 0);
  for (int k = 0; k < 256; ++k) {
    // Checked for 7 and 255 too: setting an entry must not reach the display.
    EXPECT_EQ(DisplayAt(k), DisplayMarker(k)) << k;
    if (k != 7 && k != 255) { EXPECT_EQ(WorkingAt(k), WorkingMarker(k)) << k; }
  }
}

// File entries are blue, green, red, reserved: red must come from byte 2.
static void FillFilePalette() {
  // Three different ramps, so swapped channels show: entry 37 has blue 37, green 259 & 255 = 3 and
  // red 218.
  for (int i = 0; i < 256; ++i)
    FilePalette[i] = RgbQuad{uint8_t(i), uint8_t((i * 7) & 255), uint8_t(255 - i), 99};
}

// The count is the caller's, however many entries the header read last would give.
TEST_F(PaletteTest, ApplyFilePaletteLoadsTheCountItIsHanded) {
  for (int count : {256, 16, 2, 1, 0}) {
    SCOPED_TRACE(count);
    Start();
    FillFilePalette();
    // Stays at 24 for all the counts, so a loader that went by this field could not satisfy every
    // one of them.
    ImageHeader.Info.biBitCount = 24;
    ApplyFilePalette(count);
    for (int i = 0; i < count; ++i) ExpectEntry(i, {255 - i, (i * 7) & 255, i});
    ExpectMarkersFrom(count);
  }
}

TEST_F(PaletteTest, StepChannelDrawsOneNumberAndStepsByDegreeMinusIt) {
  // The draw is what Random(2 x degree) gives first after the seed; the result
  // is channel + degree - draw worked out by hand, wrapping within the byte.
  struct Case {
    uint32_t Seed;
    uint16_t Degree;
    uint8_t Channel;
    int Draw;
    uint8_t Result;
  };
  const Case cases[] = {
      {9, 1, 255, 0, 0},        // 255 + 1 - 0 = 256 wraps to 0
      {1, 1, 0, 1, 0},          // 0 + 1 - 1
      {1, 2, 254, 3, 253},      // 254 + 2 - 3
      {1, 16, 3, 29, 246},      // 3 + 16 - 29 = -10 wraps to 246
      {1, 128, 128, 233, 23},   // 128 + 128 - 233
      {1, 256, 255, 467, 44},   // 255 + 256 - 467
      {2, 256, 0, 383, 129},    // 0 + 256 - 383 = -127 wraps to 129
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("degree " + std::to_string(c.Degree) + " seed " + std::to_string(c.Seed));
    SetRandomSeed(c.Seed);
    ASSERT_EQ(Random(2 * c.Degree), c.Draw) << "the generator's first draw";
    // Records where the generator stands after one draw. Reseeding and calling StepChannel must
    // lead to the same number, which an extra or a missing draw would shift.
    int following = Random(1000);
    SetRandomSeed(c.Seed);
    uint8_t channel = c.Channel;
    StepChannel(c.Degree, channel);
    EXPECT_EQ(channel, c.Result);
    EXPECT_EQ(Random(1000), following) << "one number drawn";
  }
}

TEST_F(PaletteTest, StepChannelReachesExactlyTheStepsOfItsDegree) {
  SetRandomSeed(11);
  for (uint16_t degree : {1, 2, 4, 8}) {
    std::set<int> steps;
    for (int n = 0; n < 4000; ++n) {
      // Far enough from both ends that steps up to 8 cannot wrap, so the difference below is the
      // true step.
      uint8_t channel = 100;
      StepChannel(degree, channel);
      steps.insert(channel - 100);
    }
    // Draws run from 0 to 2 x degree - 1, so degree 4 steps from -3 to 4: eight steps, lopsided by
    // one towards the top.
    EXPECT_EQ(*steps.begin(), -(degree - 1)) << degree;
    EXPECT_EQ(*steps.rbegin(), degree) << degree;
    EXPECT_EQ(steps.size(), 2u * degree) << degree;
  }
}

TEST_F(PaletteTest, StepChannelWrapsWithinTheByte) {
  SetRandomSeed(5);
  std::set<int> afterTop, degree256;
  for (int n = 0; n < 20000; ++n) {
    uint8_t channel = 255;
    StepChannel(1, channel);
    afterTop.insert(channel);
    channel = 77;
    StepChannel(256, channel);
    degree256.insert(channel);
  }
  // Degree 1 either stays or adds one, so 255 can only remain or wrap to 0.
  EXPECT_EQ(afterTop, (std::set<int>{0, 255}));
  EXPECT_EQ(degree256.size(), 256u);  // every value 0..255 from any start
}

// The walk as it must be drawn: three starts Random(255), then per entry the
// channel Random(3) followed by its step Random(2 x degree).
static void ReplayWalk(uint32_t seed, int degree, Rgb out[256]) {
  SetRandomSeed(seed);
  Rgb rgb;
  for (int& start : rgb) start = Random(255);
  for (int i = 0; i < 256; ++i) {
    int choice = Random(3);
    int r = Random(2 * degree);
    // The added 256 keeps the dividend positive, as % would keep a minus sign: at worst 0 + 256 +
    // 256 - 511 = 1.
    rgb[choice] = (rgb[choice] + 256 + degree - r) % 256;
    // Stored after the step, so entry 0 is already one step away from the drawn starts.
    out[i] = rgb;
  }
}

TEST_F(PaletteTest, RandomizePaletteDrawsItsNumbersInTheStatedOrder) {
  for (int degree : {1, 2, 16, 256}) {
    for (uint32_t seed : {3u, 40u, 999u}) {
      SCOPED_TRACE("degree " + std::to_string(degree) + " seed " + std::to_string(seed));
      Start();
      Rgb expected[256];
      ReplayWalk(seed, degree, expected);
      // The number that follows the walk's 3 + 2 x 256 = 515 draws.
      int following = Random(1 << 20);
      SetRandomSeed(seed);
      RandomizePalette(uint16_t(degree));
      for (int i = 0; i < 256; ++i) ExpectEntry(i, expected[i]);
      EXPECT_EQ(Random(1 << 20), following) << "numbers drawn beyond the walk";
    }
  }
}

// Channels that differ from one entry to the next, and by how much (mod 256).
static std::vector<std::pair<int, int>> Changes(const Rgb& before, const Rgb& after) {
  std::vector<std::pair<int, int>> changes;
  for (int c = 0; c < 3; ++c)
    if (before[c] != after[c]) changes.push_back({c, (after[c] - before[c] + 256) % 256});
  return changes;
}

TEST_F(PaletteTest, DegreeOneClimbsSlowlyOneChannelAtATime) {
  SetRandomSeed(21);
  RandomizePalette(1);
  int stepped = 0;
  for (int i = 1; i < 256; ++i) {
    auto changes = Changes(WorkingAt(i - 1), WorkingAt(i));
    ASSERT_LE(changes.size(), 1u) << i;
    if (!changes.empty()) { EXPECT_EQ(changes[0].second, 1) << i; }  // +1, 255 going on to 0
    stepped += int(changes.size());
    EXPECT_EQ(DisplayAt(i), WorkingAt(i)) << "display register " << i;
    EXPECT_EQ(WorkingPalette[i].Zero, 0) << "entry " << i;
  }
  // About half of the 255 transitions should step, since the draw is 0 or 1; the bounds leave wide
  // room around 127.
  EXPECT_GT(stepped, 50);
  EXPECT_LT(stepped, 205);
}

TEST_F(PaletteTest, DegreeTwoFiftySixTakesAnyValueInOneChannel) {
  SetRandomSeed(22);
  RandomizePalette(256);
  int farSteps = 0;
  for (int i = 1; i < 256; ++i) {
    auto changes = Changes(WorkingAt(i - 1), WorkingAt(i));
    ASSERT_LE(changes.size(), 1u) << i;
    // From 64 to 192 means at least 64 away in either direction round the byte, which about half
    // of all steps are.
    if (!changes.empty() && changes[0].second >= 64 && changes[0].second <= 192) ++farSteps;
    EXPECT_EQ(DisplayAt(i), WorkingAt(i)) << "display register " << i;
    EXPECT_EQ(WorkingPalette[i].Zero, 0) << "entry " << i;
  }
  EXPECT_GT(farSteps, 60);
}

TEST_F(PaletteTest, TwoWalksOfTheSameDegreeDiffer) {
  // Seeded once only: reseeding before the second walk would repeat the first.
  SetRandomSeed(8);
  for (int d = 0; d <= 8; ++d) {
    RandomizePalette(uint16_t(1 << d));
    Rgb first[256];
    for (int i = 0; i < 256; ++i) first[i] = WorkingAt(i);
    RandomizePalette(uint16_t(1 << d));
    int same = 0;
    for (int i = 0; i < 256; ++i) same += first[i] == WorkingAt(i);
    EXPECT_LT(same, 256) << "degree " << (1 << d);
  }
}
