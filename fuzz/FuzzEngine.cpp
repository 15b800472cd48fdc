// Arbitrary depth maps and patterns through the hidden-image engine. The first
// bytes choose the settings and where the depth map ends and the pattern begins;
// both become files on disk, as the engine reads named files, beside an earlier
// output. A run-time error, the quiet end and a refusal are normal outcomes; but
// whatever the ending, the inputs are unchanged, nothing else is left in the
// folder, and the earlier output is untouched unless the engine completed a new
// one, whole and saying what it holds.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "bmp/BmpFile.h"
#include "engine/HideImage.h"
#include "frontends/headless/Headless.h"
#include "graphics/Graphics.h"
#include "pc/RunError.h"
#include "shared/Globals.h"

constexpr size_t SettingBytes = 4;
static const char* const DepthName = "DEPTH.BMP";
static const char* const PatternName = "PATTERN.BMP";
static const char* const OutputName = "OUTPUT.BMP";
static const std::vector<uint8_t> EarlierOutput = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

static void WriteFile(const char* name, const uint8_t* data, size_t size) {
  FILE* out = std::fopen(name, "wb");
  if (!out) std::abort();
  std::fwrite(data, 1, size, out);
  std::fclose(out);
}

static std::vector<uint8_t> ReadFile(const char* name) {
  // In blocks: an output whose header puts its rows far beyond its palette is
  // hundreds of megabytes of gap, which a byte at a time would take a minute to read.
  std::vector<uint8_t> bytes;
  FILE* in = std::fopen(name, "rb");
  if (!in) return bytes;
  uint8_t block[1 << 16];
  for (size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;) bytes.insert(bytes.end(), block, block + got);
  std::fclose(in);
  return bytes;
}

static uint32_t Get(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | b[at + static_cast<size_t>(i)];
  return value;
}

// A new output: as long as it says, a 40-byte info header, "BM", one plane,
// uncompressed, its rows after its palette block.
static void CheckCompleteOutput(const std::vector<uint8_t>& out) {
  if (out.size() < 54) std::abort();
  const int64_t width = static_cast<int32_t>(Get(out, 18, 4)), height = static_cast<int32_t>(Get(out, 22, 4));
  const int64_t offBits = static_cast<int32_t>(Get(out, 10, 4));
  if (Get(out, 0, 2) != BitmapSignature || Get(out, 14, 4) != 40 || Get(out, 26, 2) != 1 || Get(out, 30, 4) != 0)
    std::abort();
  if (Get(out, 28, 2) != 8) std::abort();  // the engine takes 8-bit pictures only
  const int64_t entries = 256;
  if (static_cast<int32_t>(Get(out, 2, 4)) != static_cast<int64_t>(out.size())) std::abort();
  if (offBits < 54 + 4 * entries || static_cast<int64_t>(out.size()) != offBits + (width + 3) / 4 * 4 * height)
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < SettingBytes) return 0;
  FuzzFolder folder;
  const uint8_t choice = data[0];
  const size_t split = std::min(size - SettingBytes, static_cast<size_t>(data[1] | data[2] << 8));
  WriteFile(DepthName, data + SettingBytes, split);
  WriteFile(PatternName, data + SettingBytes + split, size - SettingBytes - split);
  WriteFile(OutputName, EarlierOutput.data(), EarlierOutput.size());
  const std::vector<uint8_t> depth = ReadFile(DepthName), pattern = ReadFile(PatternName);

  HeadlessStart("0\rO0x");  // the smallest mode, then two palettes and leave
  static const char* const Symmetries[] = {"LTR", "SYMM", "RTL"};
  SetText(Settings.Symmetry, Symmetries[choice % 3]);
  SetText(Settings.HideType, choice & 4 ? "INVERT" : "NORMAL");
  Settings.ZScale = (choice >> 3) / 16.0;  // 0 .. 1.9375
  Settings.RepeatScale = static_cast<int16_t>(data[3] * 2);
  bool completed = false;
  try {
    HideImage(DepthName, PatternName, OutputName);
    completed = true;
  } catch (const ProgramStop&) {
  } catch (const Refusal&) {
  }
  CloseGraphics();
  if (ReadFile(DepthName) != depth || ReadFile(PatternName) != pattern) std::abort();
  if (FuzzFolder::Entries().size() != 3) std::abort();  // no half-written file beside them
  const std::vector<uint8_t> output = ReadFile(OutputName);
  if (completed)
    CheckCompleteOutput(output);
  else if (output != EarlierOutput)
    std::abort();
  return 0;
}
