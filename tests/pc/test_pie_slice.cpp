// The filled pie slice, drawn by rows of spans, against the slice as it was drawn
// before: every pixel's angle measured and every pixel's four neighbours tested,
// over the whole box the disc covers on the screen. The old drawing is kept here
// as the reference; both must leave the same screen, to the pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/Device.h"
#include "pc/GraphicsKernel.h"
#include "pc/GraphicsTestSupport.h"

namespace {

// ---- The reference: the drawing as it was, into a screen of its own ----

namespace reference {

using Wide = int64_t;
constexpr int MaxRadius = 16384;
constexpr int AspectUnit = 10000;
constexpr int FullTurn = 360;
constexpr double DegreesPerRadian = 57.295779513082320876798;
constexpr double AngleSlack = 1e-9;

std::vector<uint8_t> Screen;

Wide LineHalfWidth() { return Graphics.LineThickness == 3 ? 1 : 0; }

void Span(Wide left, Wide right, Wide y, uint8_t color) {
  if (y < 0 || y >= Graphics.Height) return;
  left = std::max<Wide>(left, 0);
  right = std::min<Wide>(right, Graphics.Width - 1);
  if (left > right) return;
  std::memset(&Screen[y * Graphics.Width + left], color, static_cast<size_t>(right - left + 1));
}

void Box(Wide left, Wide top, Wide right, Wide bottom, uint8_t color) {
  top = std::max<Wide>(top, 0);
  bottom = std::min<Wide>(bottom, Graphics.Height - 1);
  for (Wide y = top; y <= bottom; ++y) Span(left, right, y, color);
}

Wide FirstRow(Wide cy, Wide reach) { return std::max<Wide>(-reach, -cy); }
Wide LastRow(Wide cy, Wide reach) { return std::min<Wide>(reach, Graphics.Height - 1 - cy); }

struct Sector {
  Wide Cx, Cy;
  int Rx, Ry;
  double Start, Sweep;
};

bool InSector(const Sector& sector, Wide dx, Wide dy) {
  const Wide rx = sector.Rx, ry = sector.Ry;
  if (dx * dx * ry * ry + dy * dy * rx * rx > rx * rx * ry * ry) return false;
  if (std::abs(dx) > rx || std::abs(dy) > ry) return false;
  if (dx == 0 && dy == 0) return true;
  double turned = std::atan2(static_cast<double>(-dy), static_cast<double>(dx)) * DegreesPerRadian - sector.Start;
  turned = std::fmod(turned + 2 * FullTurn, FullTurn);
  return turned <= sector.Sweep + AngleSlack || turned >= FullTurn - AngleSlack;
}

bool OnSectorEdge(const Sector& sector, Wide dx, Wide dy) {
  return InSector(sector, dx, dy) && (!InSector(sector, dx - 1, dy) || !InSector(sector, dx + 1, dy) ||
                                      !InSector(sector, dx, dy - 1) || !InSector(sector, dx, dy + 1));
}

void FillSector(const Sector& sector, uint8_t color) {
  const Wide left = std::max<Wide>(-sector.Rx, -sector.Cx);
  const Wide right = std::min<Wide>(sector.Rx, Graphics.Width - 1 - sector.Cx);
  for (Wide dy = FirstRow(sector.Cy, sector.Ry); dy <= LastRow(sector.Cy, sector.Ry); ++dy) {
    Wide runStart = 0;
    bool inRun = false;
    for (Wide dx = left; dx <= right + 1; ++dx) {
      const bool inside = dx <= right && InSector(sector, dx, dy);
      if (inside && !inRun) runStart = dx;
      if (!inside && inRun) Span(sector.Cx + runStart, sector.Cx + dx - 1, sector.Cy + dy, color);
      inRun = inside;
    }
  }
}

void OutlineSector(const Sector& sector, uint8_t color) {
  const Wide half = LineHalfWidth();
  const Wide left = std::max<Wide>(-sector.Rx, -sector.Cx - half);
  const Wide right = std::min<Wide>(sector.Rx, Graphics.Width - 1 - sector.Cx + half);
  const Wide first = std::max<Wide>(-sector.Ry, -sector.Cy - half);
  const Wide last = std::min<Wide>(sector.Ry, Graphics.Height - 1 - sector.Cy + half);
  for (Wide dy = first; dy <= last; ++dy) {
    for (Wide dx = left; dx <= right; ++dx) {
      if (!OnSectorEdge(sector, dx, dy)) continue;
      const Wide x = sector.Cx + dx, y = sector.Cy + dy;
      Box(x - half, y - half, x + half, y + half, color);
    }
  }
}

void PieSlice(int x, int y, int startAngle, int endAngle, int radius) {
  if (radius < 0 || radius > MaxRadius) return;
  const Wide start = ((Wide(startAngle) % FullTurn) + FullTurn) % FullTurn;
  Wide sweep = ((Wide(endAngle) - startAngle) % FullTurn + FullTurn) % FullTurn;
  if (sweep == 0 && endAngle != startAngle) sweep = FullTurn;
  const int vertical = static_cast<int>(Wide(radius) * GraphicsAspect / AspectUnit);
  const Sector sector = {x, y, radius, vertical, static_cast<double>(start), static_cast<double>(sweep)};
  FillSector(sector, Graphics.FillColor);
  OutlineSector(sector, Graphics.DrawColor);
}

}  // namespace reference

// ---- The comparison ----

struct Slice {
  int X, Y, Start, End, Radius;
};

std::string Describe(const Slice& s, int thickness) {
  return "centre " + std::to_string(s.X) + "," + std::to_string(s.Y) + " angles " + std::to_string(s.Start) + ".." +
         std::to_string(s.End) + " radius " + std::to_string(s.Radius) + " line " + std::to_string(thickness);
}

// Draws the slice both ways on the same background and counts the pixels that
// differ; also says how many pixels the slice set, so that a case that draws
// nothing on the screen is seen to.
struct Outcome {
  long Differ, Drawn;
};

Outcome Compare(const Slice& s, int thickness) {
  GkClearDevice();
  GkSetLineThickness(thickness);
  GkSetFillStyleSolid(15);
  const size_t size = static_cast<size_t>(Graphics.Width) * Graphics.Height;
  reference::Screen.assign(size, 0);
  reference::PieSlice(s.X, s.Y, s.Start, s.End, s.Radius);
  GkPieSlice(s.X, s.Y, s.Start, s.End, s.Radius);
  Outcome outcome{0, 0};
  for (size_t i = 0; i < size; ++i) {
    outcome.Differ += Graphics.Pixels[i] != reference::Screen[i];
    outcome.Drawn += reference::Screen[i] != 0;
  }
  return outcome;
}

void ExpectSame(const std::vector<Slice>& slices) {
  for (const Slice& s : slices)
    for (int thickness : {1, 3}) {
      const Outcome outcome = Compare(s, thickness);
      EXPECT_EQ(outcome.Differ, 0) << Describe(s, thickness) << " (" << outcome.Drawn << " pixels drawn)";
    }
}

class PieSliceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PcResetDevice();
    GkReset();
  }
  void TearDown() override { GkReset(); }
};

// Angle pairs: whole turns, equal angles (a single ray), start above end, negative
// and over-a-turn angles, the lattice directions whose pixels lie exactly on an
// edge, one-degree slivers, and slices through zero.
const int AnglePairs[][2] = {
    {80, 100}, {0, 360},   {360, 0},   {0, 0},    {90, 90},   {45, 45},   {100, 80},  {0, 90},
    {90, 180}, {180, 270}, {270, 360}, {45, 135}, {225, 315}, {0, 180},   {180, 0},   {90, 270},
    {30, 210}, {1, 359},   {359, 1},   {-90, 0},  {350, 10},  {720, 1080}, {10, -350}, {-45, 45},
    {44, 46},  {225, 226}, {0, 1},     {0, 45},   {135, 315}, {270, 630}, {17, 83},   {200, 199},
};

TEST_F(PieSliceTest, SameAsBeforeOverRadiiAndAngles) {
  OpenMode(0);
  std::vector<Slice> slices;
  for (int radius : {0, 1, 2, 3, 4, 7, 40, 99})
    for (const auto& angles : AnglePairs) slices.push_back({160, 100, angles[0], angles[1], radius});
  ExpectSame(slices);
}

TEST_F(PieSliceTest, SameAsBeforeAtEveryStartAngle) {
  OpenMode(0);
  std::vector<Slice> slices;
  // Every start angle, with sweeps below, at and above half a turn.
  for (int start = 0; start < 360; ++start) slices.push_back({160, 100, start, start + 1 + start % 37 * 7, 61});
  ExpectSame(slices);
}

TEST_F(PieSliceTest, SameAsBeforeWhereTheScreenCutsIt) {
  OpenMode(0);
  std::vector<Slice> slices;
  const int centres[][2] = {{0, 0}, {319, 199}, {-30, 100}, {160, -50}, {350, 100}, {160, 230}, {-1, 200}, {320, -1}};
  for (const auto& centre : centres)
    for (const auto& angles : {std::array{80, 100}, std::array{0, 360}, std::array{30, 300}, std::array{180, 0}})
      slices.push_back({centre[0], centre[1], angles[0], angles[1], 60});
  // A slice far larger than the screen, one beyond the largest radius, and a negative one.
  slices.push_back({160, 100, 0, 360, 16384});
  slices.push_back({-5000, -5000, 280, 350, 16384});
  slices.push_back({160, 100, 80, 100, 16385});
  slices.push_back({160, 100, 80, 100, -1});
  ExpectSame(slices);
}

// The engine's markers on tall depth maps in the largest mode: a radius of a
// twentieth of the picture's height, the centre on row H div 20, below the
// screen for the tallest pictures.
TEST_F(PieSliceTest, SameAsBeforeForTheMarkersOfTallPictures) {
  OpenMode(6);
  std::vector<Slice> slices;
  for (int height : {19, 20, 480, 2048, 16384, 32767}) {
    const int r = height / 20;
    slices.push_back({1024 + 64, r, 80, 100, r});
    slices.push_back({1024 - 64, r, 80, 100, r});
  }
  slices.push_back({640, 1023, 37, 143, 1500});  // a wide slice over the whole screen
  ExpectSame(slices);
}

TEST_F(PieSliceTest, TheComparisonSeesADifferentSlice) {
  // The reference must tell slices apart: a degree more is a different picture.
  OpenMode(0);
  GkSetFillStyleSolid(15);
  reference::Screen.assign(static_cast<size_t>(Graphics.Width) * Graphics.Height, 0);
  reference::PieSlice(160, 100, 80, 101, 90);
  GkClearDevice();
  GkPieSlice(160, 100, 80, 100, 90);
  long differ = 0;
  for (size_t i = 0; i < reference::Screen.size(); ++i) differ += Graphics.Pixels[i] != reference::Screen[i];
  EXPECT_GT(differ, 0);
}

}  // namespace
