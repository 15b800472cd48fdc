#include "pc/Random.h"

#include <chrono>

static uint64_t State = 0x853c49e6748fea9bULL;

void SetRandomSeed(uint32_t seed) { State = 0x9e3779b97f4a7c15ULL ^ seed; }

// Every nanosecond of the clock goes into the seed: runs started together (scripts
// in parallel) still read the clock at different nanoseconds, where whole
// microseconds gave some of them the same files.
void RandomizeFromClock() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  State = 0x9e3779b97f4a7c15ULL ^ static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

// splitmix64: small, fast, and good enough for palettes and textures.
static uint64_t Next() {
  uint64_t z = (State += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

int Random(int n) {
  if (n <= 0) return 0;
  // The high 32 bits scaled by n: equal chances to within 2^-32.
  return static_cast<int>(((Next() >> 32) * static_cast<uint64_t>(n)) >> 32);
}
