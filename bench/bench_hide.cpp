// veltor-hide against the keys road for the same file: each a fresh process,
// started and reaped here, its CPU time the kernel's (user + system), so the
// keys road's beeps, which wait without CPU, are not in it. Each iteration runs
// A then B, and the ratio is the median of the pairs'.
//
// Three maps of 2048 x 8192 with a 128-pixel random pattern: terraced (flat
// rings, most rows alike), smooth (waves, every row differs, heights 0..60) and
// one veltor-depthmap made of a photo-like picture (ImageMagick's plasma, grey,
// 16 bits). For each:
//   BM_Hide/k/0  veltor-hide MAP.BMP OUT.bmp against printf 'CIMAP.BMP\rH0\rOxQ' | veltor
//   BM_Hide/k/1  the same to a PNG, against the same keys and ImageMagick's
//                convert HIDDEN.BMP to a PNG (the road a script takes without it)
//   BM_Hide/k/2  the same to a GIF, against the keys and convert to a GIF
// and BM_Picture: veltor-hide on the plasma PNG itself against veltor-depthmap
// and then the keys (the two processes' CPU added).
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
#include <string>
#include <vector>

namespace {

constexpr int Width = 2048, Height = 8192;
constexpr int PatternSide = 128;

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// An uncompressed 8-bit BMP with a grey palette; pixel(x, y) gives each index.
template <typename Pixel>
void WriteBmp(const char* name, int width, int height, Pixel pixel) {
  const int padded = (width + 3) / 4 * 4;
  const uint32_t offBits = 54 + 1024;
  std::vector<uint8_t> bytes(offBits, 0);
  bytes[0] = 'B', bytes[1] = 'M';
  Put32(bytes, 2, offBits + static_cast<uint32_t>(padded) * height);
  Put32(bytes, 10, offBits);
  Put32(bytes, 14, 40);
  Put32(bytes, 18, width);
  Put32(bytes, 22, height);
  bytes[26] = 1, bytes[28] = 8;
  Put32(bytes, 34, static_cast<uint32_t>(padded) * height);
  for (int i = 0; i < 256; ++i) bytes[54 + 4 * i] = bytes[55 + 4 * i] = bytes[56 + 4 * i] = static_cast<uint8_t>(i);
  std::FILE* file = std::fopen(name, "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::vector<uint8_t> row(padded, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) row[x] = pixel(x, y);
    std::fwrite(row.data(), 1, row.size(), file);
  }
  std::fclose(file);
}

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
    WriteBmp("PT1.BMP", PatternSide, PatternSide, [&](int, int) {
      seed = seed * 1103515245 + 12345;
      return static_cast<uint8_t>(seed >> 24);
    });
    WriteBmp("TERRACE.BMP", Width, Height, [](int x, int y) {
      const double dx = x - Width / 2.0, dy = y - Height / 2.0;
      const int level = 60 - static_cast<int>(std::sqrt(dx * dx + dy * dy) / 40);
      return static_cast<uint8_t>(level > 0 ? level / 8 * 8 : 0);
    });
    WriteBmp("SMOOTH.BMP", Width, Height, [](int x, int y) {
      return static_cast<uint8_t>(std::lround(30 + 30 * std::sin(x / 37.0 + y / 53.0) * std::cos(y / 41.0)));
    });
    const std::string plasma = "convert -size " + std::to_string(Width) + "x" + std::to_string(Height) +
                               " plasma:fractal -seed 7 -blur 0x3 -colorspace Gray -depth 16 PHOTO.PNG 2>/dev/null";
    const std::string convert = std::string(VELTOR_DEPTHMAP) + " PHOTO.PNG PHOTO.BMP >/dev/null";
    if (std::system(plasma.c_str()) != 0 || std::system(convert.c_str()) != 0) std::remove("PHOTO.BMP");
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

const char* const Maps[] = {"TERRACE.BMP", "SMOOTH.BMP", "PHOTO.BMP"};
const char* const Outputs[] = {"OUT.bmp", "OUT.png", "OUT.gif"};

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
  Compare(state, {{{VELTOR_HIDE, "PHOTO.PNG", "OUT.bmp"}, ""}},
          {{{VELTOR_DEPTHMAP, "PHOTO.PNG", "PHOTO.BMP"}, ""}, Keys("PHOTO.BMP")}, "PHOTO.PNG to OUT.bmp");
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
