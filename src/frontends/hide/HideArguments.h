// veltor-hide's command line: the menu's settings as flags, the depth maps and the
// output. Each setting takes the values its key takes at the menu, with the same
// limits: a Z-Scale beyond 0..2 and a repeat beyond 32..the pattern's width are
// brought to the nearest limit, as the prompts bring them, and the user is told.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "depthmap/DepthMap.h"

enum class PictureFormat { Bmp, Png, Gif };
// The palette the stereogram takes, as the key pressed at the beep: O, none
// (leaving at once, so all black), M, or the digit of a random palette.
enum class PaletteKind { Pattern, Black, Map, Random };

constexpr int DefaultDelayMilliseconds = 100;

struct HideArguments {
  std::string Pattern;               // "": PT1.BMP here, else the one installed
  double ZScale = 1.0;               // as the Z prompt stores it
  std::optional<int32_t> Repeat;     // as given: its upper limit is the pattern's width
  const char* Symmetry = "SYMM";     // the menu's texts
  const char* HideType = "NORMAL";
  PaletteKind Palette = PaletteKind::Pattern;
  std::string ColourMap;             // map:FILE
  int RandomKey = 0;                 // random:N, the key N (0..8)
  std::optional<uint32_t> Seed;      // the random palette's; the clock's when not given
  int DelayMilliseconds = DefaultDelayMilliseconds;
  PictureFormat Format = PictureFormat::Bmp;
  bool ToStandardOutput = false;     // OUTPUT is -
  DepthMapOptions Depth;             // for pictures that are no 8-bit BMP
  std::vector<std::string> PictureFlags;  // the flags of Depth given, for the note when a DEPTH takes none
  std::vector<std::string> Depths;
  std::string Output;
  std::vector<std::string> Notes;    // a value brought within its limits, told on standard error
};

struct UsageError {
  std::string Message;  // empty: the usage alone
};

// Throws UsageError for anything the command line cannot mean.
HideArguments ParseHideArguments(int argc, char** argv);

// --help, -h or --version before any --: that argument, else "".
std::string_view HelpOrVersionAsked(int argc, char** argv);
void PrintHideUsage(std::FILE* to);

// Frame k (1..count) of OUTPUT: the last # of its file name becomes k, with
// leading zeros to the width of count, so the files sort in their order.
std::string FrameName(const std::string& output, int k, int count);
// A GIF's delays are in hundredths of a second, rounded half up.
int DelayCentiseconds(int milliseconds);
