// veltor-hide against the keys road for the same file: each a fresh process,
// started and reaped here, its CPU time the kernel's (user + system), so the
// keys road's beeps, which wait without CPU, are not in it. Each iteration runs
// A then B, and the ratio is the median of the pairs'.
//
// The three maps of BenchMaps.h at 2048 x 8192, with a 128-pixel random pattern.
// For each:
//   BM_Hide/k/0  veltor-hide MAP.BMP OUT.bmp against printf 'CIMAP.BMP\rH0\rOxQ' | veltor
//   BM_Hide/k/1  the same to a PNG, against the same keys and ImageMagick's
//                convert HIDDEN.BMP to a PNG (the road a script takes without it)
//   BM_Hide/k/2  the same to a GIF, against the keys and convert to a GIF
// and BM_Picture: veltor-hide on the photo-like picture itself (a 16-bit PGM)
// against veltor-depthmap and then the keys (the two processes' CPU added).
// Counters: hide_cpu_ms, keys_cpu_ms, cpu_ratio (hide / keys). Needs ImageMagick's
// convert (a test dependency).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "BenchMaps.h"

namespace {

constexpr int Width = 2048, Height = 8192;
constexpr int PatternSide = 128;

const char* const Maps[] = {"TERRACE.BMP", "SMOOTH.BMP", "PHOTO.BMP"};  // in the order of MapKinds
const char* const Outputs[] = {"OUT.bmp", "OUT.png", "OUT.gif"};

std::string FolderMade;  // removed at the end

// The inputs, once per process, in a folder of their own (TMPDIR's, or /tmp).
const std::string& Folder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base && *base ? base : "/tmp") + "/veltor-bench-hide-XXXXXX";
    std::string made = mkdtemp(name.data());
    FolderMade = made;
    std::filesystem::current_path(made);
    uint32_t seed = 12345;
    bool ok = WriteBenchBmp("PT1.BMP", PatternSide, PatternSide, [&](int, int) {
      seed = seed * 1103515245 + 12345;
      return static_cast<uint8_t>(seed >> 24);
    });
    for (size_t k = 0; k < std::size(Maps); ++k) ok = ok && WriteMap(MapKinds[k], Maps[k], Width, Height);
    // The photo-like picture itself, for the road from a picture.
    std::FILE* picture = std::fopen("PHOTO.PGM", "wb");
    ok = ok && picture && std::fprintf(picture, "P5\n%d %d\n65535\n", Width, Height) > 0;
    for (int y = 0; y < Height && ok; ++y)
      for (int x = 0; x < Width; ++x) {
        const uint16_t grey = PhotoGrey(x, y, Width);
        std::fputc(grey >> 8, picture), std::fputc(grey & 0xFF, picture);
      }
    if (picture) ok = std::fclose(picture) == 0 && ok;
    if (!ok) std::fprintf(stderr, "bench_hide: the inputs could not be made\n");
    return made;
  }();
  return folder;
}

struct Command {
  std::vector<std::string> Arguments;
  std::string Keys;  // its standard input
};

// The child's CPU seconds; negative when it failed.
double Run(const Command& command) {
  if (std::FILE* keys = std::fopen("KEYS.TXT", "wb")) {
    std::fwrite(command.Keys.data(), 1, command.Keys.size(), keys);
    std::fclose(keys);
  }
  std::vector<char*> argv;
  for (const std::string& argument : command.Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("KEYS.TXT", O_RDONLY), out = open("/dev/null", O_WRONLY);
    dup2(in, STDIN_FILENO), dup2(out, STDOUT_FILENO), dup2(out, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage used{};
  if (child < 0 || wait4(child, &status, 0, &used) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return used.ru_utime.tv_sec + used.ru_stime.tv_sec + (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

double RunAll(const std::vector<Command>& commands) {
  double total = 0;
  for (const Command& command : commands) {
    const double cpu = Run(command);
    if (cpu < 0) return -1;
    total += cpu;
  }
  return total;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void Compare(benchmark::State& state, const std::vector<Command>& hide, const std::vector<Command>& keys,
             const std::string& label) {
  std::vector<double> hideCpu, keysCpu, ratios;
  bool ran = RunAll(hide) >= 0 && RunAll(keys) >= 0;  // once unmeasured: files in the cache
  for (auto _ : state) {
    const double a = RunAll(hide), b = RunAll(keys);
    ran = ran && a >= 0 && b >= 0;
    if (!ran) break;
    state.SetIterationTime(a);
    hideCpu.push_back(a), keysCpu.push_back(b), ratios.push_back(b > 0 ? a / b : 0);
  }
  if (!ran) {
    state.SkipWithError("a run failed");
    return;
  }
  state.counters["hide_cpu_ms"] = Median(hideCpu) * 1e3;
  state.counters["keys_cpu_ms"] = Median(keysCpu) * 1e3;
  state.counters["cpu_ratio"] = Median(ratios);
  state.SetLabel(label);
}

Command Keys(const std::string& map) { return {{VELTOR_BINARY}, "CI" + map + "\rH0\rOxQ"}; }

// A PNG or a GIF by the keys road is its HIDDEN.BMP made into one by ImageMagick.
void BM_Hide(benchmark::State& state) {
  Folder();
  const std::string map = Maps[state.range(0)], output = Outputs[state.range(1)];
  std::vector<Command> keys = {Keys(map)};
  if (state.range(1) > 0) keys.push_back({{"/usr/bin/convert", "HIDDEN.BMP", "KEYS" + output.substr(3)}, ""});
  Compare(state, {{{VELTOR_HIDE, map, output}, ""}}, keys, map + " to " + output);
}
BENCHMARK(BM_Hide)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Picture(benchmark::State& state) {
  Folder();
  Compare(state, {{{VELTOR_HIDE, "PHOTO.PGM", "OUT.bmp"}, ""}},
          {{{VELTOR_DEPTHMAP, "PHOTO.PGM", "PICTURE.BMP"}, ""}, Keys("PICTURE.BMP")}, "PHOTO.PGM to OUT.bmp");
}
BENCHMARK(BM_Picture)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!FolderMade.empty()) {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(FolderMade);
  }
  return 0;
}
