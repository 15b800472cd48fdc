// The native program's H with its beeps' waits left out, for bench_page.js: the
// whole program in this process on the scripted device (which records the waits
// instead of waiting), timed as the page is timed, from the Enter after the video
// mode to the menu again.
//
//   bench-native-hide FOLDER RUNS KEYS
// KEYS end in "\r" after the video mode, then one key at the beep. Prints each
// run's milliseconds, then the process's peak resident memory in KiB.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Program.h"
#include "frontends/headless/Headless.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  const int runs = argc == 4 ? std::atoi(argv[2]) : 0;
  if (runs < 1 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: bench-native-hide FOLDER RUNS KEYS\n");
    return 2;
  }
  const std::string keys = argv[3];
  // The Enter that starts the drawing is the last one; the key at the beep follows it.
  const size_t enter = keys.rfind('\r');
  if (enter == std::string::npos || enter + 2 != keys.size()) {
    std::fprintf(stderr, "bench-native-hide: KEYS must end in Enter and one key\n");
    return 2;
  }
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start{}, end{};
    HeadlessStart(keys, [&] {
      const auto handed = static_cast<size_t>(Headless.KeysHandedOut);
      if (handed == enter) start = Clock::now();
      if (handed == keys.size() && end == Clock::time_point{}) end = Clock::now();
    });
    RunVeltor();
    if (start == Clock::time_point{} || end == Clock::time_point{} || Headless.DelayMilliseconds == 0) {
      std::fprintf(stderr, "bench-native-hide: the keys did not lead through H to the menu again\n");
      return 1;
    }
    std::printf("%.3f\n", std::chrono::duration<double, std::milli>(end - start).count());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}
