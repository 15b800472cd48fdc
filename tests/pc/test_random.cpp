// The clock seed: reseeding from it at once gives another sequence, so runs
// started within the same microsecond still differ.
#include <gtest/gtest.h>

#include <vector>

#include "pc/Random.h"

static std::vector<int> FirstDraws() {
  std::vector<int> draws;
  for (int i = 0; i < 4; ++i) draws.push_back(Random(1 << 30));
  return draws;
}

TEST(Random, SeedsTakenFromTheClockBackToBackDiffer) {
  for (int pair = 0; pair < 200; ++pair) {
    RandomizeFromClock();
    const std::vector<int> first = FirstDraws();
    RandomizeFromClock();
    ASSERT_NE(FirstDraws(), first) << "pair " << pair;
  }
}
