// Our own sixel encoder for the indexed graphics screen: the 256 palette registers
// become the 256 sixel colour registers and every pixel goes out as its own index,
// so nothing is quantized or dithered and the picture stays at its own size.
//
// A sixel band is six pixel rows; each band is encoded once and kept, so a frame
// after a few changed rows re-encodes only their bands. Every frame is still one
// whole picture: a terminal keeps only so many pictures, and a band sent alone
// would pile up over the older ones.
#include <cstring>
#include <string>
#include <vector>

#include "frontends/terminal/TerminalBuilders.h"
#include "pc/GraphicsKernel.h"

constexpr int BandRows = 6;
constexpr int MaxBands = (GraphicsMaxHeight + BandRows - 1) / BandRows;
constexpr int SixelOffset = 63;  // '?': a column of six pixels with none set
constexpr int ShortestRepeat = 4;  // shorter runs are cheaper written out

// What the kept bands were made from: the mode's size and the framebuffer's rows.
static int KeptWidth, KeptHeight;
static uint8_t KeptPixels[GraphicsMaxWidth * GraphicsMaxHeight];
static std::string KeptBands[MaxBands];

// One band's columns per colour, in the order of x: a chain through a pool.
struct ColumnEntry {
  uint16_t X;
  uint8_t Bits;    // bit r: row r of the band has this colour here
  int16_t Next;    // the colour's next entry, -1 at the end
};
static ColumnEntry Entries[GraphicsMaxWidth * BandRows];
static int16_t FirstEntry[256], LastEntry[256];

// A band written out: at most a colour selector and a line end per colour, and
// per column entry a blank run and a sixel (a repeat count is at most 4 digits).
constexpr size_t BandTextCapacity = 256 * 6 + GraphicsMaxWidth * BandRows * 12;
static char BandText[BandTextCapacity];

// Numbers are written by table: runs and colours make up most of a frame.
struct NumberText {
  char Digits[4];
  int Length;
};
struct NumberTable {
  NumberText Text[GraphicsMaxWidth + 1];
};
// Made by the compiler: a run that never draws sixels pays nothing for it at start.
static constexpr NumberTable Numbers = [] {
  NumberTable table{};
  for (int value = 0; value <= GraphicsMaxWidth; ++value) {
    char digits[4] = {};
    int length = 0;
    for (int rest = value; length == 0 || rest > 0; rest /= 10) digits[length++] = static_cast<char>('0' + rest % 10);
    for (int i = 0; i < length; ++i) table.Text[value].Digits[i] = digits[length - 1 - i];
    table.Text[value].Length = length;
  }
  return table;
}();

static char* PutNumber(char* out, int value) {  // 0 .. GraphicsMaxWidth
  std::memcpy(out, Numbers.Text[value].Digits, 4);
  return out + Numbers.Text[value].Length;
}

// count copies of one sixel, as a repeat when that is shorter.
static char* PutRun(char* out, char sixel, int count) {
  if (count >= ShortestRepeat) {
    *out++ = '!';
    out = PutNumber(out, count);
    *out++ = sixel;
  } else {
    while (count-- > 0) *out++ = sixel;
  }
  return out;
}

// Which colours the band's columns hold, row by row into each colour's chain.
static void CollectColumns(const uint8_t* rows, int width, int rowCount) {
  std::memset(FirstEntry, -1, sizeof FirstEntry);
  int used = 0;
  for (int x = 0; x < width; ++x)
    for (int r = 0; r < rowCount; ++r) {
      uint8_t color = rows[r * width + x];
      int16_t last = LastEntry[color];
      if (FirstEntry[color] >= 0 && Entries[last].X == x) {
        Entries[last].Bits |= static_cast<uint8_t>(1 << r);
        continue;
      }
      Entries[used] = {static_cast<uint16_t>(x), static_cast<uint8_t>(1 << r), -1};
      if (FirstEntry[color] < 0)
        FirstEntry[color] = static_cast<int16_t>(used);
      else
        Entries[last].Next = static_cast<int16_t>(used);
      LastEntry[color] = static_cast<int16_t>(used++);
    }
}

// One colour's line of the band: blank sixels up to each of its columns, runs of
// equal sixels as repeats; the line ends where the colour last shows.
static char* PutColorLine(int color, char* out) {
  *out++ = '#';
  out = PutNumber(out, color);
  int x = 0;
  char runSixel = 0;
  int runCount = 0;
  for (int16_t at = FirstEntry[color]; at >= 0; at = Entries[at].Next) {
    const ColumnEntry& entry = Entries[at];
    char sixel = static_cast<char>(SixelOffset + entry.Bits);
    if (entry.X == x && sixel == runSixel) {
      ++runCount, ++x;
      continue;
    }
    if (runCount > 0) out = PutRun(out, runSixel, runCount);
    if (entry.X > x) out = PutRun(out, SixelOffset, entry.X - x);
    runSixel = sixel, runCount = 1, x = entry.X + 1;
  }
  out = PutRun(out, runSixel, runCount);
  *out++ = '$';  // back to the band's first column for the next colour
  return out;
}

static void EncodeBand(int band, std::string& out) {
  int top = band * BandRows;
  int rowCount = KeptHeight - top < BandRows ? KeptHeight - top : BandRows;
  CollectColumns(Graphics.Pixels + static_cast<size_t>(top) * KeptWidth, KeptWidth, rowCount);
  char* end = BandText;
  for (int color = 0; color < 256; ++color)
    if (FirstEntry[color] >= 0) end = PutColorLine(color, end);
  end[-1] = '-';  // the next band starts six rows down
  out.assign(BandText, end);
}

static void AppendNumber(std::string& out, int value) {
  char digits[4];
  out.append(digits, PutNumber(digits, value));
}

// Re-encodes the bands whose rows changed since they were kept (all of them
// after a change of mode).
static void RefreshBands() {
  int width = Graphics.Width, height = Graphics.Height;
  bool all = width != KeptWidth || height != KeptHeight;
  KeptWidth = width, KeptHeight = height;
  int bands = (height + BandRows - 1) / BandRows;
  for (int band = 0; band < bands; ++band) {
    size_t start = static_cast<size_t>(band) * BandRows * width;
    size_t size = static_cast<size_t>(height - band * BandRows < BandRows ? height - band * BandRows : BandRows) * width;
    if (!all && std::memcmp(KeptPixels + start, Graphics.Pixels + start, size) == 0) continue;
    std::memcpy(KeptPixels + start, Graphics.Pixels + start, size);
    EncodeBand(band, KeptBands[band]);
  }
}

// Sixel colours are given in percent of full intensity.
static int Percent(uint8_t level) { return (level * 100 + 127) / 255; }

static void AppendRegisters(std::string& out) {
  for (int i = 0; i < 256; ++i) {
    out += '#';
    AppendNumber(out, i);
    out += ";2;";
    AppendNumber(out, Percent(Graphics.Palette[i][0]));
    out += ';';
    AppendNumber(out, Percent(Graphics.Palette[i][1]));
    out += ';';
    AppendNumber(out, Percent(Graphics.Palette[i][2]));
  }
}

void BuildSixelFrame(std::string& out) {
  RefreshBands();
  // Pixels one to one (aspect 1:1) over the picture's own width and height.
  out += "\x1bP0;1q\"1;1;";
  AppendNumber(out, KeptWidth);
  out += ';';
  AppendNumber(out, KeptHeight);
  AppendRegisters(out);
  int bands = (KeptHeight + BandRows - 1) / BandRows;
  for (int band = 0; band < bands; ++band) out += KeptBands[band];
  out += "\x1b\\";
}

void ForgetSixelBands() { KeptWidth = KeptHeight = 0; }
