// What the hidden-image engine costs.
//
// BM_HideImage/0 to /3: a whole HideImage, headless, of a 2048 x 2048 depth map
// (terraced uncompressed, terraced RLE8, smooth, made from a photo: BenchMaps.h)
// with a 128 x 128 pattern, display and palette loop included.
// Counters: Mpixels/s, hide_ms, floor_ms and floor_ratio, the hide's time against
// a floor run beside it in every iteration: reading both inputs (the depth map
// twice, as the display reads it too) and writing an output of the same size
// through ByteFile, with no computation; cpu_ratio is the same ratio of the CPU
// time each took, without the waits for the disk that both make.
// The target for floor_ratio is within 1.6 for the terraced map and within 2.0 for
// the others. Beyond the floor's work, every row goes through the pattern's
// tile, the links, the screen and the output row, and each column is linked
// once: on the terraced map, whose long runs go in block copies, that came to
// 1.4-1.6 beside the floor. The floor of the RLE8 map reads only its small
// compressed file, while the hide decodes every run into a row besides; the
// smooth and photo maps' runs are a few columns long, so their links go one
// column at a time, at about three instructions a pixel.
// BM_HideImageMemory: HideImage of a 512 x 32767 depth map, and of a 512 x 512
// one, each in a fresh child process; counters give each child's peak resident
// size in MiB (the target is under 32) and their difference, which stays near 0
// because no buffer grows with the height.
// BM_HideImageWindow/0, /2 and /3: the hide of BM_HideImage on the same map
// (terraced, smooth, photo), headless and in veltor-window's window in the 1280 x
// 1024 mode, one after the other; window_ratio is the window's time against the
// headless one's (the target is within 1.3), window_cpu_ratio the same of this
// process's CPU time: the time also holds the display server's copying of what
// is shown, which this process waits for.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "engine/HideImage.h"
#include "BenchMaps.h"
#include "BenchWindow.h"
#include "frontends/headless/Headless.h"
#include "pc/Device.h"
#include "pc/ByteFile.h"

using Clock = std::chrono::steady_clock;

constexpr int Side = 2048;
constexpr int PatternSide = 128;
constexpr int TallWidth = 512;
constexpr int TallHeight = 32767;
constexpr int ShortHeight = 512;
constexpr const char* PlainName = "DEPTH.BMP";
constexpr const char* RleName = "DEPTHRLE.BMP";
constexpr const char* SmoothName = "SMOOTH.BMP";
constexpr const char* PhotoName = "PHOTO.BMP";
constexpr const char* PatternName = "PAT.BMP";
constexpr const char* OutputName = "OUT.BMP";
constexpr const char* FloorName = "FLOOR.BMP";
constexpr const char* ChildFlag = "--hide-child";
constexpr int PaletteBytes = 256 * 4;

// --- Input files, written in a folder of their own ---

static BitmapHeader Header8(int width, int height, int compression, int32_t dataSize) {
  BitmapHeader h = HeaderDefaults;
  SizeHeader(h, width, height, dataSize);
  h.Info.biCompression = compression;
  return h;
}

static void WriteBmp(const char* name, const BitmapHeader& header, const std::vector<uint8_t>& data) {
  uint8_t bytes[BitmapHeadersSize];
  EncodeBitmapHeaders(header, bytes);
  std::vector<uint8_t> palette(PaletteBytes);
  for (int i = 0; i < PaletteBytes; ++i) palette[i] = static_cast<uint8_t>(i / 4);
  std::FILE* file = std::fopen(name, "wb");
  std::fwrite(bytes, 1, sizeof bytes, file);
  std::fwrite(palette.data(), 1, palette.size(), file);
  std::fwrite(data.data(), 1, data.size(), file);
  std::fclose(file);
}

// Encoded runs only (at most 255 long), an end-of-line pair per row, end of bitmap.
static std::vector<uint8_t> RleRows(int width, int height) {
  std::vector<uint8_t> data;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      const uint8_t value = TerraceHeight(x, y, width, height);
      int run = 1;
      while (x + run < width && run < 255 && TerraceHeight(x + run, y, width, height) == value) ++run;
      data.push_back(static_cast<uint8_t>(run));
      data.push_back(value);
      x += run;
    }
    data.insert(data.end(), {0, 0});
  }
  data.insert(data.end(), {0, 1});
  return data;
}

static void WritePattern() {
  std::vector<uint8_t> data(PatternSide * PatternSide);
  uint32_t seed = 12345;
  for (uint8_t& byte : data) {
    seed = seed * 1103515245 + 12345;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  WriteBmp(PatternName, Header8(PatternSide, PatternSide, 0, static_cast<int32_t>(data.size())), data);
}

// The depth map of the benchmark's argument under its name: 0 terraced, 1 the
// same in RLE8, 2 smooth, 3 made from a photo.
static const char* WriteDepthMap(int which, int width, int height) {
  if (which == 1) {
    const std::vector<uint8_t> rle = RleRows(width, height);
    WriteBmp(RleName, Header8(width, height, 1, static_cast<int32_t>(rle.size())), rle);
    return RleName;
  }
  const MapKind kind = which == 0 ? MapKind::Terraced : which == 2 ? MapKind::Smooth : MapKind::Photo;
  const char* name = which == 0 ? PlainName : which == 2 ? SmoothName : PhotoName;
  return WriteMap(kind, name, width, height) ? name : nullptr;
}

static std::string EnterBenchFolder() {
  char name[] = "/tmp/veltor-bench-XXXXXX";
  std::string folder = mkdtemp(name);
  std::filesystem::current_path(folder);
  return folder;
}

static void LeaveBenchFolder(const std::string& folder) {
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
}

// --- The operation and its floor ---

// The keys: the video mode, then one to leave the palette choices.
static void PrepareHide(const char* keys = "2\rx") {
  HeadlessStart(keys);
  Settings.ZScale = 0.5;
  Settings.RepeatScale = PatternSide;
  SetText(Settings.Symmetry, "SYMM");
  SetText(Settings.HideType, "NORMAL");
}

static void ReadAll(const char* name, std::vector<uint8_t>& chunk) {
  ByteFile file = ByteFile::OpenRead(name);
  file.Seek(GeneratedOffBits);
  while (!file.AtEnd()) {
    const size_t take = static_cast<size_t>(std::min<int64_t>(chunk.size(), file.Size() - file.Position()));
    file.Read(chunk.data(), take);
  }
  file.Close();
}

// Both inputs read row by row (the depth map twice), an output of the same size written.
static void FloorOnce(const char* depthName, int width, int height) {
  const size_t padded = static_cast<size_t>(PaddedRowSize(width));
  std::vector<uint8_t> row(padded, 0), palette(PaletteBytes, 0);
  ReadAll(depthName, row);
  ReadAll(depthName, row);
  ByteFile pattern = ByteFile::OpenRead(PatternName);
  ByteFile output = ByteFile::Create(FloorName);
  uint8_t header[BitmapHeadersSize] = {};
  output.Write(header, sizeof header);
  output.Write(palette.data(), palette.size());
  const size_t patternRow = static_cast<size_t>(PaddedRowSize(PatternSide));
  pattern.Seek(GeneratedOffBits);
  for (int y = 0; y < height; ++y) {
    if (pattern.AtEnd()) pattern.Seek(GeneratedOffBits);
    pattern.Read(row.data(), patternRow);
    output.Write(row.data(), padded);
  }
  pattern.Close();
  output.Close();
}

static double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The CPU time this thread has used, user and system: waits for the disk are not in it.
static double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// The floor runs beside each hide, so both see the same machine and page cache.
static void BM_HideImage(benchmark::State& state) {
  const std::string folder = EnterBenchFolder();
  WritePattern();
  const char* depthName = WriteDepthMap(static_cast<int>(state.range(0)), Side, Side);
  if (!depthName) {
    state.SkipWithError("no depth map");
    LeaveBenchFolder(folder);
    return;
  }
  double hideTotal = 0, floorTotal = 0, hideCpu = 0, floorCpu = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    double cpu = CpuSeconds();
    FloorOnce(depthName, Side, Side);
    floorTotal += SecondsSince(start);
    floorCpu += CpuSeconds() - cpu;
    PrepareHide();
    start = Clock::now();
    cpu = CpuSeconds();
    HideImage(depthName, PatternName, OutputName);
    hideTotal += SecondsSince(start);
    hideCpu += CpuSeconds() - cpu;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["Mpixels/s"] = Side * Side / (hideTotal / runs) / 1e6;
  state.counters["hide_ms"] = hideTotal / runs * 1e3;
  state.counters["floor_ms"] = floorTotal / runs * 1e3;
  state.counters["floor_ratio"] = hideTotal / floorTotal;
  state.counters["cpu_ratio"] = hideCpu / floorCpu;
  const char* const labels[] = {"uncompressed terraced depth map", "RLE8 terraced depth map",
                                 "uncompressed smooth depth map", "depth map made from a photo"};
  state.SetLabel(labels[state.range(0)]);
  LeaveBenchFolder(folder);
}
BENCHMARK(BM_HideImage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --- Memory: each size in a fresh process, so its peak is its own ---

// Runs in a fresh process inside a folder the parent filled, so the peak counts
// the hide alone and not the writing of its input.
static int ChildMain(const char* folder) {
  std::filesystem::current_path(folder);
  PrepareHide();
  HideImage(PlainName, PatternName, OutputName);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld\n", usage.ru_maxrss);  // KiB
  return 0;
}

static double ChildPeakMiB(int height) {
  const std::string folder = EnterBenchFolder();
  WritePattern();
  WriteMap(MapKind::Terraced, PlainName, TallWidth, height);
  char self[4096] = {};
  long kib = -1;
  if (readlink("/proc/self/exe", self, sizeof self - 1) > 0) {
    const std::string command = std::string(self) + " " + ChildFlag + " " + folder;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
      if (std::fscanf(pipe, "%ld", &kib) != 1) kib = -1;
      if (pclose(pipe) != 0) kib = -1;
    }
  }
  LeaveBenchFolder(folder);
  return kib / 1024.0;
}

static void BM_HideImageMemory(benchmark::State& state) {
  double tall = 0, small = 0;
  for (auto _ : state) {
    tall = ChildPeakMiB(TallHeight);
    small = ChildPeakMiB(ShortHeight);
  }
  state.counters["peak_MiB_h32767"] = tall;
  state.counters["peak_MiB_h512"] = small;
  state.counters["growth_MiB"] = tall - small;
  if (tall < 0 || small < 0) state.SkipWithError("a child run failed");
}
BENCHMARK(BM_HideImageMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- The same hide in the window, on each kind of map ---

static void PushWindowText(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, text, sizeof event.text.text);
  SDL_PushEvent(&event);
}

static void PushWindowEnter() {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&event);
}

// The beep's wait is real in the window and left out in the headless run, so the
// window's is left out too: what is compared is drawing with presenting.
static void PresentInsteadOfWaiting(int) { WindowPresent(); }

static void BM_HideImageWindow(benchmark::State& state) {
  const std::string folder = EnterBenchFolder();
  WritePattern();
  const char* depthName = WriteDepthMap(static_cast<int>(state.range(0)), Side, Side);
  if (!depthName || !OpenBenchWindow(1280, 1024)) {
    state.SkipWithError(SDL_GetError());
    LeaveBenchFolder(folder);
    return;
  }
  double headless = 0, window = 0, headlessCpu = 0, windowCpu = 0;
  for (auto _ : state) {
    PrepareHide("6\rx");
    auto start = Clock::now();
    double cpu = CpuSeconds();
    HideImage(depthName, PatternName, OutputName);
    headless += SecondsSince(start);
    headlessCpu += CpuSeconds() - cpu;
    PrepareHide("");
    WindowInstallHooks();
    Device.Delay = PresentInsteadOfWaiting;
    PushWindowText("6"), PushWindowEnter(), PushWindowText("x");
    start = Clock::now();
    cpu = CpuSeconds();
    HideImage(depthName, PatternName, OutputName);
    window += SecondsSince(start);
    windowCpu += CpuSeconds() - cpu;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["headless_ms"] = headless / runs * 1e3;
  state.counters["window_ms"] = window / runs * 1e3;
  state.counters["window_ratio"] = window / headless;
  state.counters["window_cpu_ratio"] = windowCpu / headlessCpu;
  const char* const maps[] = {"terraced", "", "smooth", "photo"};
  state.SetLabel(std::string(maps[state.range(0)]) + ", " + BenchWindowLabel());
  WindowClose();
  PcResetDevice();
  LeaveBenchFolder(folder);
}
BENCHMARK(BM_HideImageWindow)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], ChildFlag) == 0) return ChildMain(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
