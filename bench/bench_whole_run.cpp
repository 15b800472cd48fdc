// Whole runs of the scripted binary, each a fresh process started and reaped here,
// against the floor's whole run (bench-floor: only the file work a hide cannot
// avoid): start-up, loading of libraries and set-up included. The figures are the
// kernel's accounting of each child's CPU time (user + system), so the beeps'
// waits, which cost no CPU, are not in them; wall time is given beside them.
// Each iteration runs A and then B, and the ratio is the median of the pairs', so
// a drift of the machine's speed moves both sides of a pair alike.
//
// BM_WholeRun/0: H in mode 6 against H in mode 0, a 2048 x 16384 depth map (the
//   markers' slices must cost no more than their pixels: target within 1.15).
// BM_WholeRun/1 and /2: the same H in mode 6 and in mode 0 against the floor.
// BM_WholeRun/3: H of a 256 x 256 depth map in mode 2 against the floor's run on
//   it (start-up must cost little: target at most 2.5).
// BM_WholeRun/4: a bare Q against the same floor (target: under 3 ms of CPU).
// BM_WholeRun/5 and /6: the same two against the floor without its fsync and
//   rename, whose cost in CPU is most of a small floor's: the bare reading and
//   writing.
// The second argument is the kind of map (BenchMaps.h): 0 terraced, 1 smooth, 2
// made by veltor-depthmap from a photo-like picture; each figure is per map.
// The smooth map's target is the same as the terraced one's: H within 2.0x the
// floor at 2048 x 16384 in modes 0 and 6.
// BM_InstructionsPerPixel/K: callgrind's count of a whole H in mode 0 of the tall
//   map of kind K, per pixel (needs valgrind).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMaps.h"

constexpr int PatternSide = 128;
constexpr int TallWidth = 2048, TallHeight = 16384;
constexpr int SmallSide = 256;

// --- Input files, written in a folder of their own ---

static void WritePattern() {
  uint32_t seed = 12345;
  WriteBenchBmp("PT1.BMP", PatternSide, PatternSide, [&](int, int) {
    seed = seed * 1103515245 + 12345;
    return static_cast<uint8_t>(seed >> 24);
  });
}

// The pattern and both sizes of the map of this kind.
static bool WriteInputs(MapKind kind) {
  WritePattern();
  return WriteMap(kind, "TALL.BMP", TallWidth, TallHeight) && WriteMap(kind, "SMALL.BMP", SmallSide, SmallSide);
}

// --- One child ---

struct Command {
  std::vector<std::string> Arguments;
  std::string Keys;  // its standard input
};

struct Usage {
  double Cpu, Wall;  // seconds
};

static double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

static bool Run(const Command& command, Usage& usage) {
  const std::string keysName = "KEYS.TXT";
  if (std::FILE* keys = std::fopen(keysName.c_str(), "wb")) {
    std::fwrite(command.Keys.data(), 1, command.Keys.size(), keys);
    std::fclose(keys);
  }
  std::vector<char*> argv;
  for (const std::string& argument : command.Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(keysName.c_str(), O_RDONLY), out = open("/dev/null", O_WRONLY);
    dup2(in, STDIN_FILENO), dup2(out, STDOUT_FILENO), dup2(out, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage resources{};
  if (child < 0 || wait4(child, &status, 0, &resources) != child) return false;
  usage.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  usage.Cpu = Seconds(resources.ru_utime) + Seconds(resources.ru_stime);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// --- The comparisons ---

static Command Hide(const char* depth, int mode) {
  return {{VELTOR_BINARY}, std::string("ci") + depth + "\rh" + std::to_string(mode) + "\rxq"};
}

static Command Floor(const char* depth) { return {{VELTOR_FLOOR, depth, "PT1.BMP", "FLOOR.BMP"}, ""}; }
static Command UnsyncedFloor(const char* depth) {
  return {{VELTOR_FLOOR, "--unsynced", depth, "PT1.BMP", "FLOOR.BMP"}, ""};
}

struct Comparison {
  const char* Label;
  Command A, B;
};

static Comparison ComparisonAt(int index) {
  switch (index) {
    case 0: return {"H mode 6 / H mode 0, 2048 x 16384", Hide("TALL.BMP", 6), Hide("TALL.BMP", 0)};
    case 1: return {"H mode 6 / floor, 2048 x 16384", Hide("TALL.BMP", 6), Floor("TALL.BMP")};
    case 2: return {"H mode 0 / floor, 2048 x 16384", Hide("TALL.BMP", 0), Floor("TALL.BMP")};
    case 3: return {"H mode 2 / floor, 256 x 256", Hide("SMALL.BMP", 2), Floor("SMALL.BMP")};
    case 4: return {"bare Q / floor, 256 x 256", {{VELTOR_BINARY}, "q"}, Floor("SMALL.BMP")};
    case 5: return {"H mode 2 / unsynced floor, 256 x 256", Hide("SMALL.BMP", 2), UnsyncedFloor("SMALL.BMP")};
    default: return {"bare Q / unsynced floor, 256 x 256", {{VELTOR_BINARY}, "q"}, UnsyncedFloor("SMALL.BMP")};
  }
}

static double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

static std::string NewFolder() {
  // TMPDIR may name a folder in memory, where other programs' use of the disk
  // does not move the figures; the default folder is on whatever disk /tmp is.
  const char* base = std::getenv("TMPDIR");
  std::string name = std::string(base && *base ? base : "/tmp") + "/veltor-bench-XXXXXX";
  return mkdtemp(name.data()) ? name : "";
}

static void BM_WholeRun(benchmark::State& state) {
  const std::string folder = NewFolder();
  const MapKind kind = MapKinds[state.range(1)];
  std::filesystem::current_path(folder);
  const Comparison comparison = ComparisonAt(static_cast<int>(state.range(0)));
  std::vector<double> aCpu, bCpu, aWall, bWall, ratios;
  Usage a{}, b{};
  // Once unmeasured: the files in the cache.
  bool ran = WriteInputs(kind) && Run(comparison.A, a) && Run(comparison.B, b);
  for (auto _ : state) {
    ran = ran && Run(comparison.A, a) && Run(comparison.B, b);
    if (!ran) break;
    state.SetIterationTime(a.Cpu);
    aCpu.push_back(a.Cpu), bCpu.push_back(b.Cpu), aWall.push_back(a.Wall), bWall.push_back(b.Wall);
    ratios.push_back(b.Cpu > 0 ? a.Cpu / b.Cpu : 0);
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  if (!ran) {
    state.SkipWithError("a run failed");
    return;
  }
  state.counters["A_cpu_ms"] = Median(aCpu) * 1e3;
  state.counters["B_cpu_ms"] = Median(bCpu) * 1e3;
  state.counters["A_wall_ms"] = Median(aWall) * 1e3;
  state.counters["B_wall_ms"] = Median(bWall) * 1e3;
  state.counters["cpu_ratio"] = Median(ratios);
  state.SetLabel(std::string(comparison.Label) + ", " + MapLabel(kind));
}
BENCHMARK(BM_WholeRun)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRun)->ArgsProduct({{3, 4, 5, 6}, {0, 1, 2}})->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);

// The instructions of a whole scripted H in mode 0 on the tall map, counted by
// callgrind (user space: the kernel's reading and writing are not in them),
// divided by the map's pixels.
static void BM_InstructionsPerPixel(benchmark::State& state) {
  const std::string folder = NewFolder();
  const MapKind kind = MapKinds[state.range(0)];
  std::filesystem::current_path(folder);
  const Command hide = Hide("TALL.BMP", 0);
  const Command counted = {{"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=callgrind.out",
                            hide.Arguments[0]}, hide.Keys};
  double instructions = -1;
  Usage usage{};
  for (auto _ : state) {
    if (!WriteInputs(kind) || !Run(counted, usage)) break;
    // The profile's "summary:" line holds the total.
    std::FILE* profile = std::fopen("callgrind.out", "r");
    char line[256];
    while (profile && std::fgets(line, sizeof line, profile))
      if (std::sscanf(line, "summary: %lf", &instructions) == 1) break;
    if (profile) std::fclose(profile);
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  if (instructions < 0) {
    state.SkipWithError("no callgrind count (is valgrind installed?)");
    return;
  }
  state.counters["instructions_per_pixel"] = instructions / (static_cast<double>(TallWidth) * TallHeight);
  state.counters["M_instructions"] = instructions / 1e6;
  state.SetLabel(std::string("H mode 0, 2048 x 16384, ") + MapLabel(kind));
}
BENCHMARK(BM_InstructionsPerPixel)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
