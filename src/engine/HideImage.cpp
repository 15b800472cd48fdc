// The hidden-image engine.
//
// Every output row starts as the pattern row repeated every R pixels. Then each
// column hands its colour on to a column R - shift away, where the shift is the
// column's height times ZScale: the repeat shortens (or, inverted, lengthens)
// wherever the depth map stands high, and that change of period is what the eye
// reads as depth. The colours travel along chains in the direction the symmetry
// setting gives, so one column's colour may be handed on many times in a row.
//
// Rows are built in two working arrays indexed -511..2558 (minus the largest
// repeat up to the widest row's last column plus the largest repeat), drawn over
// the depth map and appended to the output at once: memory stays the same
// whatever the height. The palette block is written last, after the user has
// chosen the palette.
#include "engine/HideImage.h"
#include "engine/RequestChecks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "graphics/Graphics.h"
#include "palette/Palette.h"
#include "pc/BesideScreen.h"
#include "pc/Device.h"
#include "pc/ByteFile.h"
#include "pc/GraphicsKernel.h"
#include "views/Views.h"

constexpr int LinkFirst = -MaxRepeat;                   // left of the leftmost tile
constexpr int LinkLast = RowBufferSize - 1 + MaxRepeat;  // right of the rightmost tile
constexpr int LinkSize = LinkLast - LinkFirst + 1;
// With rows of at most 2048 pixels this also keeps W + R within the 2559
// positions of the link row.
static_assert(RowBufferSize + MaxRepeat <= LinkLast + 1);
constexpr int MarkerColor = 15;
constexpr int MarkerStartAngle = 80;
constexpr int MarkerEndAngle = 100;
constexpr int MarkerDivisor = 20;  // markers sit H/20 below the top, H/20 long

enum class SweepOrder { LeftToRight, Symmetric, RightToLeft };

// The link row, zeroed at the start of every call, so nothing survives from one
// picture to the next. Its entries are palette indexes, so bytes hold them.
// A column's shift is looked up from its height in the depth row (RowBuffer)
// as the links need it; columns outside 0..W-1 have no height and shift 0.
static uint8_t LinkStore[LinkSize];
static uint8_t* const LinkRow = LinkStore - LinkFirst;

// Fixed for one call, from the depth map's headers and the settings.
static int RowWidth;      // W
static int RowCount;      // H
static int Repeat;        // R
static int Centre;        // m = W div 2
static int HalfRepeat;    // h = R div 2
static int PaletteCount;  // N
static SweepOrder Order;
static int16_t ShiftOf[256];  // the shift of every height under this call's ZScale and hide type
// Pointer-sized, so that a link's target is one addition away from its column.
static ptrdiff_t ForwardStep[256];   // R - shift: how far right a forward link hands a colour on
static ptrdiff_t BackwardStep[256];  // shift - R: how far a backward link hands it (leftward)
// The columns whose links land inside the array whatever their height: no check there.
struct ColumnRange {
  int Low, High;
};
static ColumnRange ForwardReach, BackwardReach;

// --- Set-up of one call ---

// The output says what it holds, whatever the depth map's header said: a 40-byte
// info header with the palette right behind it, "BM" and one plane. Copying a
// larger info header's size would send other readers looking for the palette
// past offset 54, and an odd signature or plane count makes them refuse the file.
static BitmapHeader OutputHeader() {
  BitmapHeader output = ImageHeader;
  output.File.bfType = BitmapSignature;
  output.Info.biSize = InfoHeaderSize;
  output.Info.biPlanes = 1;
  const int32_t imageSize = PaddedRowSize(RowWidth) * RowCount;
  output.File.bfOffBits = OffBitsAfterPalette(ImageHeader);
  output.File.bfSize = output.File.bfOffBits + imageSize;
  output.Info.biCompression = CompressionNone;
  if (CompressionOf(ImageHeader.Info) != CompressionNone) output.Info.biSizeImage = imageSize;
  if (output.Info.biClrUsed != 0 && output.Info.biClrUsed != PaletteCount) output.Info.biClrUsed = PaletteCount;
  return output;
}

static ColumnRange ReachOf(const ptrdiff_t* stepOf) {
  const auto [shortest, longest] = std::minmax_element(stepOf, stepOf + 256);
  return {static_cast<int>(LinkFirst - *shortest), static_cast<int>(LinkLast - *longest)};
}

// Heights are palette indexes 0..255, so every shift of the call is known up front;
// halves round to the even neighbour, and the inverted hide negates after rounding.
static void PrepareShifts() {
  const bool invert = std::strcmp(Settings.HideType, "INVERT") == 0;
  for (int height = 0; height < 256; ++height) {
    int shift = static_cast<int>(std::nearbyint(height * Settings.ZScale));
    if (invert) shift = -shift;
    ShiftOf[height] = static_cast<int16_t>(shift);
    ForwardStep[height] = Repeat - shift;
    BackwardStep[height] = shift - Repeat;
  }
  ForwardReach = ReachOf(ForwardStep);
  BackwardReach = ReachOf(BackwardStep);
}

static void StartEngine() {
  RowWidth = ImageHeader.Info.biWidth;
  RowCount = ImageHeader.Info.biHeight;
  Repeat = Settings.RepeatScale;
  Centre = RowWidth / 2;
  HalfRepeat = Repeat / 2;
  PaletteCount = PaletteEntryCount(ImageHeader);
  // The symmetry prompt sets only these three; the start-up value is "SYMM".
  if (std::strcmp(Settings.Symmetry, "LTR") == 0)
    Order = SweepOrder::LeftToRight;
  else if (std::strcmp(Settings.Symmetry, "RTL") == 0)
    Order = SweepOrder::RightToLeft;
  else
    Order = SweepOrder::Symmetric;
  std::memset(LinkStore, 0, sizeof LinkStore);
  PrepareShifts();
}

// Where the depth map's highest height shortens the repeat to less than a third,
// its brighter parts come out as noise; the user is told which setting to change,
// and the picture is drawn as asked all the same.
static void NoteShallowRepeat() {
  const int highest = ShownHighestIndex();
  const int left = Repeat - ShiftOf[highest];
  if (3 * left >= Repeat) return;
  // Shifts of at most 2R/3 leave a third; a Z-Scale of that / height keeps every shift there.
  const double bound = std::floor(1000.0 * (2 * Repeat / 3) / highest) / 1000.0;
  char text[128];
  std::snprintf(text, sizeof text,
                "heights up to %d at Z-Scale %.3f leave less than a third of the repeat %d: press Z for %.3f or less",
                highest, Settings.ZScale, Repeat, bound);
  PcNotice(text);
}

// --- One row ---

// Positions -R..W-1+R take the first R columns of the pattern row, over and over.
// Columns past the pattern's own width are whatever RowBuffer held before.
static void TilePattern() {
  uint8_t* tile = LinkRow - Repeat;
  const int count = RowWidth + 2 * Repeat;
  std::memcpy(tile, RowBuffer, static_cast<size_t>(Repeat));
  // Each copy doubles the tiled stretch; it stays a whole number of repeats.
  for (int done = Repeat; done < count;) {
    const int take = std::min(done, count - done);
    std::memcpy(tile + done, tile, static_cast<size_t>(take));
    done += take;
  }
}

// The shift of column x of the depth row in RowBuffer.
static int ShiftAt(int x) { return x >= 0 && x < RowWidth ? ShiftOf[RowBuffer[x]] : 0; }

// One link whose target may lie outside the array: such a position is never read
// again, so the link is skipped.
static void CheckedLink(int x, int target) {
  if (target >= LinkFirst && target <= LinkLast) LinkRow[target] = LinkRow[x];
}

// The last column of the run of equal heights that starts at x, going 'direction'
// (1 or -1) no further than 'limit'. Eight columns are compared at a time.
static int RunEnd(int x, int limit, int direction) {
  const uint8_t height = RowBuffer[x];
  const uint64_t same = 0x0101010101010101ULL * height;
  uint64_t word;
  if (direction > 0) {
    while (limit - x >= 8) {
      std::memcpy(&word, RowBuffer + x + 1, 8);
      if (word != same) return x + std::countr_zero(word ^ same) / 8;
      x += 8;
    }
  } else {
    while (x - limit >= 8) {
      std::memcpy(&word, RowBuffer + x - 8, 8);
      if (word != same) return x - std::countl_zero(word ^ same) / 8;
      x -= 8;
    }
  }
  while (x != limit && RowBuffer[x + direction] == height) x += direction;
  return x;
}

constexpr int LongRun = 16;  // from this length on, a run's links cost less as block copies

// Links for the n columns from x on, all with the same step, in sweep order
// (rightward for a forward sweep, leftward for a backward one): exactly what
// one link at a time gives. A copy that lands beyond the columns it reads takes
// the colours as they were; one that lands within them repeats the first
// |step| colours over and over, as the chain of single links does.
static void LinkRun(int x, int n, int step, int direction) {
  uint8_t* link = LinkRow;
  const int low = direction > 0 ? x : x - n + 1;  // the lowest column of the run
  const int period = step * direction;            // > 0: the copy runs ahead of the columns read
  if (period <= 0 || period >= n) {
    std::memmove(link + low + step, link + low, static_cast<size_t>(n));
    return;
  }
  // Repeated pattern: the first period colours, then doubling what is done.
  const int first = direction > 0 ? low + step : low + step + n - period;
  std::memcpy(link + first, link + (direction > 0 ? low : low + n - period), static_cast<size_t>(period));
  for (int done = period; done < n;) {
    const int take = std::min(done, n - done);
    if (direction > 0)
      std::memcpy(link + low + step + done, link + low + step, static_cast<size_t>(take));
    else
      std::memcpy(link + low + step + n - done - take, link + low + step + n - take, static_cast<size_t>(take));
    done += take;
  }
}

// Whether the LongRun columns from x on, going 'direction', all have the height
// of x: two words compared, so a map whose heights change every few columns
// pays little for the question.
static bool LongRunAt(int x, int direction) {
  const uint64_t same = 0x0101010101010101ULL * RowBuffer[x];
  uint64_t near, far;
  const uint8_t* low = RowBuffer + (direction > 0 ? x : x - LongRun + 1);
  std::memcpy(&near, low, 8);
  std::memcpy(&far, low + 8, 8);
  return ((near ^ same) | (far ^ same)) == 0;
}

// Forward links, x ascending: the colour at x reappears R - shift to its right.
// A long run of one height hands its colours on in block copies; where heights
// change every few columns, each column hands on its own, LongRun columns at a
// time whose heights are read in two words. Columns outside ForwardReach may aim
// outside the array and go one checked link at a time.
static void ForwardLinks(int from, int to) {
  if (from > to) return;
  const int first = std::max(from, 0), last = std::min(to, RowWidth - 1);
  for (int x = from; x < first; ++x) CheckedLink(x, x + Repeat);
  int x = first;
  for (; x <= last && x < ForwardReach.Low; ++x) CheckedLink(x, x + ForwardStep[RowBuffer[x]]);
  const int high = std::min(last, ForwardReach.High);
  // Both ends are compared before the whole stretch: where runs are short, that
  // is mostly the only comparison.
  while (high - x >= LongRun - 1) {
    if (RowBuffer[x] == RowBuffer[x + LongRun - 1] && LongRunAt(x, 1)) {
      const int end = RunEnd(x, high, 1);
      LinkRun(x, end - x + 1, static_cast<int>(ForwardStep[RowBuffer[x]]), 1);
      x = end + 1;
    } else {
      uint8_t* link = LinkRow + x;
      uint64_t heights[LongRun / 8];  // the stretch's heights in two loads, column x in the lowest byte
      std::memcpy(heights, RowBuffer + x, LongRun);
#pragma GCC unroll 16
      for (int i = 0; i < LongRun; ++i) link[i + ForwardStep[heights[i / 8] >> (8 * (i % 8)) & 255]] = link[i];
      x += LongRun;
    }
  }
  for (; x <= high; ++x) LinkRow[x + ForwardStep[RowBuffer[x]]] = LinkRow[x];
  for (; x <= last; ++x) CheckedLink(x, x + ForwardStep[RowBuffer[x]]);
}

// Backward links, x descending from 'from' to 'to': the colour at x reappears
// R - shift to its left. The same way as the forward links, mirrored.
static void BackwardLinks(int from, int to) {
  if (from < to) return;
  const int first = std::min(from, RowWidth - 1), last = std::max(to, 0);
  for (int x = from; x > first; --x) CheckedLink(x, x - Repeat);
  int x = first;
  for (; x >= last && x > BackwardReach.High; --x) CheckedLink(x, x + BackwardStep[RowBuffer[x]]);
  const int low = std::max(last, BackwardReach.Low);
  while (x - low >= LongRun - 1) {
    if (RowBuffer[x] == RowBuffer[x - LongRun + 1] && LongRunAt(x, -1)) {
      const int end = RunEnd(x, low, -1);
      LinkRun(x, x - end + 1, static_cast<int>(BackwardStep[RowBuffer[x]]), -1);
      x = end - 1;
    } else {
      uint8_t* link = LinkRow + x;
      uint64_t heights[LongRun / 8];  // column x in the highest byte
      std::memcpy(heights, RowBuffer + x - LongRun + 1, LongRun);
#pragma GCC unroll 16
      for (int i = 0; i < LongRun; ++i) {
        const int byte = LongRun - 1 - i;
        link[-i + BackwardStep[heights[byte / 8] >> (8 * (byte % 8)) & 255]] = link[-i];
      }
      x -= LongRun;
    }
  }
  for (; x >= low; --x) LinkRow[x + BackwardStep[RowBuffer[x]]] = LinkRow[x];
  for (; x >= last; --x) CheckedLink(x, x + BackwardStep[RowBuffer[x]]);
}

// Output columns from..to take the linked colour 'offset' places away: half a
// repeat, toward where the chains run.
static void OutputSteps(int from, int to, int offset) {
  if (from <= to) std::memcpy(RowBuffer + from, LinkRow + from + offset, static_cast<size_t>(to - from + 1));
}

static void SweepRow() {
  switch (Order) {
    case SweepOrder::LeftToRight:
      ForwardLinks(0, RowWidth - 1);
      OutputSteps(0, RowWidth - 1, HalfRepeat);
      break;
    case SweepOrder::RightToLeft:
      BackwardLinks(RowWidth - 1, 0);
      OutputSteps(0, RowWidth - 1, -HalfRepeat);
      break;
    case SweepOrder::Symmetric: {
      // Both halves chain outward from the centre column.
      const int k = ShiftAt(Centre) / 2;
      ForwardLinks(Centre + k, RowWidth - 1);
      BackwardLinks(Centre - k, 0);
      OutputSteps(Centre, RowWidth - 1, HalfRepeat);
      OutputSteps(0, Centre - 1, -HalfRepeat);
      break;
    }
  }
}

// The finished row over the depth map; only the part on the screen is handed over.
static void DrawRow(int y) { GkPutPixelRow(y, RowBuffer, RowWidth); }

static void BuildRow(RowSource& depth, RowSource& pattern, ByteFile& output, int y) {
  // A pattern shorter than the picture starts again from its first stored row;
  // bytes after its last row too few for another are passed over.
  if (pattern.AtEnd() || OnlyPartialRowLeft(pattern.File, PatternHeader.Info))
    pattern.File.Seek(PatternHeader.File.bfOffBits);
  ReadPixelRow(pattern, PatternHeader.Info);
  TilePattern();
  ReadPixelRow(depth, ImageHeader.Info);
  SweepRow();
  DrawRow(y);
  WritePixelRow(output, RowWidth);
  PcFramePoint();
}

// --- The operation ---

void DrawMarkers() {
  // Two wedges half a repeat either side of the centre: the eyes fuse them into
  // one when they look through the picture at the right distance.
  const int y = RowCount / MarkerDivisor;
  GkSetFillStyleSolid(MarkerColor);
  GkPieSlice(Centre + HalfRepeat, y, MarkerStartAngle, MarkerEndAngle, y);
  GkPieSlice(Centre - HalfRepeat, y, MarkerStartAngle, MarkerEndAngle, y);
}

// A picture with no pixel bytes (no rows, or rows of no width) writes nothing
// after the gap between its palette block and bfOffBits; a zero byte at the end
// gives the file the length its header says.
static void ReachSize(ByteFile& output, int32_t size) {
  if (output.Size() >= size) return;
  static const uint8_t Zero = 0;
  output.Seek(size - 1);
  output.Write(&Zero, 1);
}

// The palette block goes in last, once the palette has been chosen.
// The hint says which palette went into the file; all black is rarely what was
// meant, so that is a notice, which a script hears too.
static void FinishOutput(ByteFile& output, const char* outputName) {
  WritePaletteBlock(output, PaletteCount);
  output.Close();
  CloseGraphics();
  Settings.OutputCreated = true;
  std::string hint = WrittenHint(outputName, true);
  PcSetHint(hint);
  if (hint.ends_with("all black"))
    PcNotice((std::string(outputName) + " written with an all-black palette: press O or 0-8 at the beep").c_str());
}

void HideImage(const char* inputName, const char* patternName, const char* outputName) {
  // The depth map's header is read three times, each by the step that needs it:
  // first alone, to refuse a request before the video-mode question is asked.
  CheckRequest(inputName, patternName, outputName);
  // Then by the display (the D key's own), which draws the file it has read the header of.
  ShowPicture(inputName);
  RowSource depth{ByteFile::OpenRead(inputName)};
  RowSource pattern{ByteFile::OpenRead(patternName)};
  BitmapHeader depthHeader, patternHeader;
  // Last from the files the rows come from: a map replaced while it was shown is
  // built with the header of the bytes actually read, and checked again below.
  ReadBitmapHeaders(depth.File, depthHeader);
  ReadBitmapHeaders(pattern.File, patternHeader);
  CheckOpenFiles(inputName, depth.File, depthHeader, patternName, pattern.File, patternHeader);
  ImageHeader = depthHeader;
  PatternHeader = patternHeader;
  StartEngine();
  NoteShallowRepeat();
  ReadFilePalette(pattern.File, PaletteCount);  // a pattern short of its palette stops here, before the output exists

  ByteFile output = ByteFile::Create(outputName);
  const BitmapHeader outputHeader = OutputHeader();
  WriteBitmapHeaders(output, outputHeader);
  depth.File.Seek(ImageHeader.File.bfOffBits);
  pattern.File.Seek(PatternHeader.File.bfOffBits);
  output.Reserve(outputHeader.File.bfSize);
  output.Seek(outputHeader.File.bfOffBits);
  for (int y = RowCount - 1; y >= 0; --y) BuildRow(depth, pattern, output, y);
  ReachSize(output, outputHeader.File.bfSize);
  depth.File.Close();
  pattern.File.Close();

  DrawMarkers();
  PaletteChoiceLoop(PaletteCount, MapFailure::Noted, "write", "pattern's");  // the picture is done: a bad colour map must not cost it
  FinishOutput(output, outputName);
}
