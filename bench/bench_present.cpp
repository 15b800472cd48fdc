// What the terminal's presentation costs.
//
// BM_PictureFrame: one 640 x 480 frame built for the terminal in each kind of
// output (symbols, sixels, kitty), to a string.
// BM_SixelFrame: a 640 x 480 sixel frame encoded whole (arg 0; target under 4 ms)
// and after one changed row (arg 1; target under 0.5 ms).
// BM_ShowPictureSlowdown: a full ShowPicture of a 2048 x 2048 8-bit file in the
// 1280 x 1024 mode, once with no presentation and once with the terminal's frame
// point presenting to /dev/null; counters give both times and their ratio (the
// target is a slowdown under 10%, a ratio under 1.10). That picture is drawn in
// less time than one frame interval, so it mostly measures the frame points.
// BM_SlowDrawingSlowdown: the same comparison for a drawing of about a quarter
// of a second (each row drawn over and over), long enough that frames really are
// presented; presented_kb says how much was sent.
// BM_TerminalHide/K: the H of a 2048 x 2048 map of kind K (BenchMaps.h) in the
// 1280 x 1024 mode, menu and keys included, in a terminal of 120 x 40 that shows
// symbols, against the same H with nothing shown. The terminal's extra CPU (this
// process, its picture threads too) is split three ways: text_ms the text
// screen's frames (timed where they are built, to /dev/null), then by runs that
// each add one step, picture_ms the picture's frames and writes_ms writing them
// all to a pseudo-terminal (read there by a child process, as a terminal reads
// them). terminal_ratio is the whole presented H against the bare one.
// BM_WindowPresent: one 1280 x 1024 graphics frame presented in veltor-window's
// window at 1:1 (the target is under 2 ms); on the display when there is one, else
// in SDL's offscreen driver; the label says which.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "BenchMaps.h"
#include "BenchWindow.h"
#include "app/Program.h"
#include "frontends/headless/Headless.h"
#include "frontends/terminal/TerminalDevice.h"
#include "pc/Device.h"
#include "pc/ByteFile.h"
#include "pc/GraphicsKernel.h"
#include "views/Views.h"

using Clock = std::chrono::steady_clock;

constexpr int BigSide = 2048;
constexpr const char* BigName = "BIG.BMP";
constexpr const char* LargestModeAnswer = "6\r";  // 1280 x 1024
// A terminal of 10 x 20 pixel cells, large enough for a 640 x 480 picture in pixels.
constexpr TerminalSize WideTerminal = {200, 60, 2000, 1200};

static void OpenGraphicsMode(int16_t mode) {
  static int16_t wanted;
  wanted = mode;
  GkInstallUserDriver("SVGA256", [] { return wanted; });
  int16_t driver = GraphicsDetect;
  GkInitGraph(driver, mode);
}

// Texture and gradients, so that neither symbols nor sixels find it too easy.
static void DrawTestPicture() {
  for (int y = 0; y < Graphics.Height; ++y)
    for (int x = 0; x < Graphics.Width; ++x)
      GkPutPixel(x, y, static_cast<uint8_t>((x * 7 + y * 3 + ((x * y) >> 6)) & 255));
}

static void BM_PictureFrame(benchmark::State& state) {
  auto mode = static_cast<PictureMode>(state.range(0));
  PcResetDevice();
  GkReset();
  OpenGraphicsMode(2);
  DrawTestPicture();
  std::string frame;
  for (auto _ : state) {
    frame.clear();
    GkPutPixel(0, 0, static_cast<uint8_t>(Graphics.Pixels[0] + 1));  // a new frame each time
    BuildPictureFrame(mode, WideTerminal, frame);
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["bytes"] = static_cast<double>(frame.size());
  state.SetLabel(mode == PictureSymbols ? "symbols" : mode == PictureSixels ? "sixels" : "kitty");
  GkCloseGraph();
  ReleasePictureCanvas();
}
BENCHMARK(BM_PictureFrame)->Arg(PictureSymbols)->Arg(PictureSixels)->Arg(PictureKitty)->Unit(benchmark::kMillisecond);

static void BM_SixelFrame(benchmark::State& state) {
  bool oneRow = state.range(0) == 1;
  PcResetDevice();
  GkReset();
  OpenGraphicsMode(2);
  DrawTestPicture();
  std::string frame;
  BuildSixelFrame(frame);
  int row = 0;
  for (auto _ : state) {
    frame.clear();
    if (oneRow)
      for (int x = 0; x < Graphics.Width; ++x) GkPutPixel(x, row, static_cast<uint8_t>(x + row + 1));
    else
      ForgetSixelBands();
    row = (row + 1) % Graphics.Height;
    BuildSixelFrame(frame);
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["bytes"] = static_cast<double>(frame.size());
  state.SetLabel(oneRow ? "one changed row" : "whole frame");
  GkCloseGraph();
  ReleasePictureCanvas();
}
BENCHMARK(BM_SixelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void WriteBigPicture() {
  SetHeaderDefaults();
  SetImageSize(BigSide, BigSide);
  for (int i = 0; i < 256; ++i) WorkingPalette[i] = RgbEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
  ByteFile file = ByteFile::Create(BigName);
  WriteBitmapHeaders(file, ImageHeader);
  WritePaletteBlock(file, 256);
  file.Seek(ImageHeader.File.bfOffBits);
  for (int y = 0; y < BigSide; ++y) {
    for (int x = 0; x < BigSide; ++x) RowBuffer[x] = static_cast<uint8_t>((x ^ y) + (x * y >> 9));
    WritePixelRow(file, BigSide);
  }
  file.Close();
}

// One ShowPicture of the big file; with presentation, the terminal's hooks draw it.
static double ShowBigPicture(bool presented, int nowhere) {
  HeadlessStart(LargestModeAnswer);
  if (presented) {
    TerminalUseOutput(nowhere, {80, 25, 0, 0}, PictureSymbols);
    Device.Present = TerminalPresent;
    Device.FramePoint = TerminalFramePoint;
    Device.GraphicsChanged = TerminalGraphicsChanged;
  }
  Clock::time_point start = Clock::now();
  ShowPicture(BigName);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  GkCloseGraph();
  return seconds;
}

// Mean times of the plain and presented runs, and how much presenting slows drawing.
static void ReportSlowdown(benchmark::State& state, double plain, double presented) {
  double runs = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = plain / runs * 1000;
  state.counters["presented_ms"] = presented / runs * 1000;
  state.counters["ratio"] = presented / plain;
}

static void BM_ShowPictureSlowdown(benchmark::State& state) {
  std::filesystem::path previous = std::filesystem::current_path();
  char folder[] = "/tmp/veltor-bench-XXXXXX";
  std::filesystem::current_path(mkdtemp(folder));
  WriteBigPicture();
  int nowhere = open("/dev/null", O_WRONLY);
  double plain = 0, presented = 0;
  for (auto _ : state) {
    plain += ShowBigPicture(false, nowhere);
    double seconds = ShowBigPicture(true, nowhere);
    presented += seconds;
    state.SetIterationTime(seconds);
  }
  ReportSlowdown(state, plain, presented);
  close(nowhere);
  ReleasePictureCanvas();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ShowPictureSlowdown)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

constexpr int SlowRows = 1024;
constexpr int SlowRepeats = 256;  // each row drawn this often

static double DrawSlowly(bool presented, int output) {
  HeadlessStart("");
  if (presented) {
    TerminalUseOutput(output, {80, 25, 0, 0}, PictureSymbols);
    Device.FramePoint = TerminalFramePoint;
    Device.GraphicsChanged = TerminalGraphicsChanged;
  }
  OpenGraphicsMode(6);
  Clock::time_point start = Clock::now();
  for (int y = 0; y < SlowRows; ++y) {
    for (int repeat = 0; repeat < SlowRepeats; ++repeat)
      for (int x = 0; x < Graphics.Width; ++x) GkPutPixel(x, y, static_cast<uint8_t>(x + y + repeat));
    PcFramePoint();
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  GkCloseGraph();
  return seconds;
}

static void BM_SlowDrawingSlowdown(benchmark::State& state) {
  std::FILE* output = std::tmpfile();
  double plain = 0, presented = 0;
  for (auto _ : state) {
    plain += DrawSlowly(false, fileno(output));
    double seconds = DrawSlowly(true, fileno(output));
    presented += seconds;
    state.SetIterationTime(seconds);
  }
  ReportSlowdown(state, plain, presented);
  state.counters["presented_kb"] =
      static_cast<double>(lseek(fileno(output), 0, SEEK_END)) / static_cast<double>(state.iterations()) / 1024;
  std::fclose(output);
  ReleasePictureCanvas();
}
BENCHMARK(BM_SlowDrawingSlowdown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// --- The terminal's share of a whole H ---

static double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

static double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// The text screen presented as the terminal does, the picture not at all; the
// text frames' time is counted where they are built (on this thread alone).
static double TextSeconds;
static void TextOnlyPresent() {
  if (Graphics.Open) return;
  const double start = ThreadCpuSeconds();
  TerminalPresent();
  TextSeconds += ThreadCpuSeconds() - start;
}
static void TextOnlyFramePoint() {
  if (!Graphics.Open) TerminalFramePoint();
}

constexpr TerminalSize SymbolTerminal = {120, 40, 0, 0};
enum class Shown { Nothing, Text, Everything };

// One H through RunVeltor on the map, its CPU time: with nothing shown, or the
// terminal presenting (the text screen alone, or everything) to output.
static double RunHide(const std::string& keys, Shown shown, int output) {
  void (*present)() = shown == Shown::Text ? TextOnlyPresent : TerminalPresent;
  HeadlessStart(keys, shown == Shown::Nothing ? std::function<void()>{} : present);
  if (shown != Shown::Nothing) {
    TerminalUseOutput(output, SymbolTerminal, PictureSymbols);
    Device.Present = present;
    Device.FramePoint = shown == Shown::Text ? TextOnlyFramePoint : TerminalFramePoint;
    Device.GraphicsChanged = TerminalGraphicsChanged;
  }
  const double start = ProcessCpuSeconds();
  RunVeltor();
  return ProcessCpuSeconds() - start;
}

static double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// A pseudo-terminal whose other end a child process reads and drops.
struct Reader {
  int Terminal = -1;
  pid_t Child = -1;
};

static Reader StartReader() {
  int master, slave;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(slave);
    char bytes[65536];
    while (read(master, bytes, sizeof bytes) > 0) {
    }
    _exit(0);
  }
  close(master);
  return {slave, child};
}

static void StopReader(Reader& reader) {
  if (reader.Terminal >= 0) close(reader.Terminal);
  if (reader.Child > 0) waitpid(reader.Child, nullptr, 0);
}

static void BM_TerminalHide(benchmark::State& state) {
  const MapKind kind = MapKinds[state.range(0)];
  std::filesystem::path previous = std::filesystem::current_path();
  char folder[] = "/tmp/veltor-bench-XXXXXX";
  std::filesystem::current_path(mkdtemp(folder));
  uint32_t seed = 12345;
  const auto noise = [&](int, int) {
    seed = seed * 1103515245 + 12345;
    return static_cast<uint8_t>(seed >> 24);
  };
  const bool written = WriteMap(kind, "MAP.BMP", BigSide, BigSide) && WriteBenchBmp("PT1.BMP", 128, 128, noise);
  const int nowhere = open("/dev/null", O_WRONLY);
  Reader reader = StartReader();
  const std::string keys = "ciMAP.BMP\rh6\rxq";
  std::vector<double> bare, text, textFrames, pictures, sent;
  for (auto _ : state) {
    if (!written || reader.Terminal < 0) break;
    bare.push_back(RunHide(keys, Shown::Nothing, -1));
    TextSeconds = 0;
    text.push_back(RunHide(keys, Shown::Text, nowhere));
    textFrames.push_back(TextSeconds);
    pictures.push_back(RunHide(keys, Shown::Everything, nowhere));
    sent.push_back(RunHide(keys, Shown::Everything, reader.Terminal));
  }
  StopReader(reader);
  close(nowhere);
  ReleasePictureCanvas();
  PcResetDevice();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  if (!written || reader.Terminal < 0) {
    state.SkipWithError("no map or no pseudo-terminal");
    return;
  }
  // Medians; the picture's and the writes' shares are differences of two.
  const double b = MedianOf(bare), t = MedianOf(text), p = MedianOf(pictures), w = MedianOf(sent);
  state.counters["bare_ms"] = b * 1e3;
  state.counters["terminal_ms"] = w * 1e3;
  state.counters["text_ms"] = MedianOf(textFrames) * 1e3;
  state.counters["picture_ms"] = (p - t) * 1e3;
  state.counters["writes_ms"] = (w - p) * 1e3;
  state.counters["terminal_ratio"] = w / b;
  state.SetLabel(std::string(MapLabel(kind)) + ", 120 x 40 symbols");
}
BENCHMARK(BM_TerminalHide)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_WindowPresent(benchmark::State& state) {
  PcResetDevice();
  GkReset();
  TsReset();
  if (!OpenBenchWindow(GraphicsMaxWidth, GraphicsMaxHeight)) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  OpenGraphicsMode(6);
  DrawTestPicture();
  int frame = 0;
  for (auto _ : state) {
    GkSetRgbPalette(0, ++frame & 255, 0, 0);  // a register changed: every row anew, each time
    WindowPresent();
  }
  state.SetLabel(BenchWindowLabel());
  GkCloseGraph();
  WindowClose();
  PcResetDevice();
}
BENCHMARK(BM_WindowPresent)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
