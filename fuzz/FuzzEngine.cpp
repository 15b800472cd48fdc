// Arbitrary depth maps and patterns through the hidden-image engine. The first
// bytes choose the settings and where the depth map ends and the pattern begins;
// both become files on disk, as the engine reads named files. A run-time error,
// the quiet end and a refusal are normal outcomes; anything else is a fault.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "shared/Globals.h"
#include "engine/HideImage.h"
#include "frontends/headless/Headless.h"
#include "graphics/Graphics.h"
#include "pc/RunError.h"

constexpr size_t SettingBytes = 4;

static std::string PathOf(const char* part) { return "/tmp/veltor-fuzz-" + std::to_string(getpid()) + part; }

static void RemoveFiles() {
  for (const char* part : {"-depth.bmp", "-pattern.bmp", "-output.bmp"}) std::remove(PathOf(part).c_str());
}

static void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = false;
  if (!registered) registered = std::atexit(RemoveFiles) == 0;
  if (size < SettingBytes) return 0;
  const uint8_t choice = data[0];
  const size_t split = std::min(size - SettingBytes, static_cast<size_t>(data[1] | data[2] << 8));
  const std::string depth = PathOf("-depth.bmp"), pattern = PathOf("-pattern.bmp"), output = PathOf("-output.bmp");
  WriteFile(depth, data + SettingBytes, split);
  WriteFile(pattern, data + SettingBytes + split, size - SettingBytes - split);

  HeadlessStart("0\rO0x");  // the smallest mode, then two palettes and leave
  static const char* const Symmetries[] = {"LTR", "SYMM", "RTL"};
  SetText(Settings.Symmetry, Symmetries[choice % 3]);
  SetText(Settings.HideType, choice & 4 ? "INVERT" : "NORMAL");
  Settings.ZScale = (choice >> 3) / 16.0;  // 0 .. 1.9375
  Settings.RepeatScale = static_cast<int16_t>(data[3] * 2);
  try {
    HideImage(depth.c_str(), pattern.c_str(), output.c_str());
  } catch (const ProgramStop&) {
  } catch (const Refusal&) {
  }
  CloseGraphics();
  return 0;
}
