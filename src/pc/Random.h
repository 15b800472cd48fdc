// The program's one random generator, seeded once from the clock (to the
// nanosecond) at start-up.
#pragma once
#include <cstdint>

void RandomizeFromClock();
void SetRandomSeed(uint32_t seed);  // tests and the sample maker use fixed seeds
int Random(int n);                  // 0..n-1 with equal chances; 0 when n <= 0
