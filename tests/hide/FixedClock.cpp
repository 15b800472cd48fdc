// Preloaded into veltor by the tests: the wall clock stands still at
// VELTOR_TEST_CLOCK_NS nanoseconds past 1970, so the clock's seed of a random
// palette is a number the test knows. Every other clock runs as it does.
#include <dlfcn.h>
#include <time.h>

#include <cstdlib>

extern "C" int clock_gettime(clockid_t clock, struct timespec* now) {
  using Real = int (*)(clockid_t, struct timespec*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
  const char* fixed = std::getenv("VELTOR_TEST_CLOCK_NS");
  if (clock != CLOCK_REALTIME || !fixed) return real(clock, now);
  const long long nanoseconds = std::atoll(fixed);
  now->tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
  now->tv_nsec = static_cast<long>(nanoseconds % 1000000000);
  return 0;
}
