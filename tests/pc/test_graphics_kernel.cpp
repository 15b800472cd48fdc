// The graphics screen: opening in each mode, the drawing state, every drawing
// operation, the font, and that nothing is written outside the open picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "pc/Device.h"
#include "pc/GraphicsKernel.h"
#include "pc/GraphicsTestSupport.h"

namespace {

int Pixel(int x, int y) { return GkGetPixel(x, y); }

double Distance(int dx, int dy) { return std::hypot(static_cast<double>(dx), static_cast<double>(dy)); }

// Distances of whole pixels never fall on a half (d * d is a whole number), so
// rounding them has no ties.
long RoundedDistance(int dx, int dy) { return std::lround(Distance(dx, dy)); }

// The angle of a screen offset in degrees, 0..360, up the screen positive.
double AngleOf(int dx, int dy) {
  double degrees = std::atan2(-dy, dx) * 180.0 / std::numbers::pi;
  return degrees < 0 ? degrees + 360 : degrees;
}

int SetNeighbours(int x, int y) {
  int count = 0;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i)
      if ((i != 0 || j != 0) && Pixel(x + i, y + j) != 0) ++count;
  return count;
}

// The number of set pixels 8-connected to (x, y), by flood fill over a copy.
int ConnectedCount(int x, int y) {
  std::vector<uint8_t> seen(static_cast<size_t>(Graphics.Width) * Graphics.Height);
  std::vector<std::pair<int, int>> todo = {{x, y}};
  int count = 0;
  while (!todo.empty()) {
    auto [px, py] = todo.back();
    todo.pop_back();
    if (px < 0 || py < 0 || px >= Graphics.Width || py >= Graphics.Height) continue;
    uint8_t& mark = seen[static_cast<size_t>(py) * Graphics.Width + px];
    if (mark || Pixel(px, py) == 0) continue;
    mark = 1;
    ++count;
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) todo.push_back({px + i, py + j});
  }
  return count;
}

int CountSet() {
  int count = 0;
  for (int y = 0; y < Graphics.Height; ++y)
    for (int x = 0; x < Graphics.Width; ++x) count += Pixel(x, y) != 0;
  return count;
}

class GraphicsKernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PcResetDevice();
    GkReset();
    OpenMode(0);
  }
  // Some tests write past the open picture behind the kernel's back; an opening
  // clears only what openings have drawn in, so they are undone here.
  void TearDown() override {
    std::memset(Graphics.Pixels, 0, sizeof Graphics.Pixels);
    GkReset();
  }
};

// ---- Opening and the drawing state --------------------------------------------

struct ModeCase {
  int16_t Mode;
  int MaxX, MaxY;
};

TEST_F(GraphicsKernelTest, EveryModeOpensInItsSize) {
  const ModeCase cases[] = {{0, 319, 199},  {1, 639, 399}, {2, 639, 479},  {3, 799, 599},
                            {4, 1023, 767}, {5, 639, 349}, {6, 1279, 1023}};
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    OpenMode(c.Mode);
    EXPECT_TRUE(Graphics.Open);
    EXPECT_EQ(Graphics.Mode, c.Mode);
    EXPECT_EQ(GkMaxX(), c.MaxX);
    EXPECT_EQ(GkMaxY(), c.MaxY);
    // The last pixel is on the screen, the ones past it are not.
    GkPutPixel(c.MaxX, c.MaxY, 77);
    EXPECT_EQ(Pixel(c.MaxX, c.MaxY), 77);
    GkPutPixel(c.MaxX + 1, c.MaxY, 78);
    GkPutPixel(c.MaxX, c.MaxY + 1, 78);
    EXPECT_EQ(Pixel(c.MaxX + 1, c.MaxY), 0);
    EXPECT_EQ(Pixel(0, c.MaxY + 1), 0);
    EXPECT_EQ(Graphics.Pixels[c.MaxY * Graphics.Width + c.MaxX + 1], 0);  // not wrapped past the row
  }
}

TEST_F(GraphicsKernelTest, AnAnswerOutsideTheModesOpensTheSmallestScreen) {
  for (int16_t answer : {-1, 7, 300}) {
    OpenMode(answer);
    EXPECT_EQ(GkMaxX(), 319);
    EXPECT_EQ(GkMaxY(), 199);
  }
}

TEST_F(GraphicsKernelTest, EveryOpeningStartsFromTheSameDrawingState) {
  // Leave a changed state behind: pixels, colours, styles and a palette register.
  OpenMode(2);
  GkSetFillStyleSolid(9);
  GkBar(0, 0, 639, 479);
  GkSetColor(3);
  GkSetFillStyleSolid(4);
  GkSetLineThickness(3);
  GkSetTextStyle(5);
  GkSetTextJustify(CenterTextHorizontal, CenterTextVertical);
  GkSetRgbPalette(1, 10, 20, 30);
  GkCloseGraph();
  EXPECT_FALSE(Graphics.Open);

  OpenMode(5);
  EXPECT_EQ(CountSet(), 0);
  EXPECT_EQ(Graphics.DrawColor, 255);
  EXPECT_EQ(Graphics.FillColor, 255);
  EXPECT_EQ(Graphics.LineThickness, 1);
  EXPECT_EQ(Graphics.TextSize, 1);
  EXPECT_EQ(Graphics.TextHorizontalJustify, LeftText);
  EXPECT_EQ(Graphics.TextVerticalJustify, TopText);
  EXPECT_EQ(Graphics.CurrentX, 0);
  EXPECT_EQ(Graphics.CurrentY, 0);
  // The 16 standard colours come first in the default palette.
  const struct {
    int Index;
    uint8_t Red, Green, Blue;
  } standard[] = {{0, 0, 0, 0},      {1, 0, 0, 170},    {2, 0, 170, 0},   {4, 170, 0, 0},
                  {6, 170, 85, 0},   {7, 170, 170, 170}, {8, 85, 85, 85}, {12, 255, 85, 85},
                  {14, 255, 255, 85}, {15, 255, 255, 255}};
  for (const auto& c : standard) {
    SCOPED_TRACE(c.Index);
    EXPECT_EQ(Graphics.Palette[c.Index][0], c.Red);
    EXPECT_EQ(Graphics.Palette[c.Index][1], c.Green);
    EXPECT_EQ(Graphics.Palette[c.Index][2], c.Blue);
  }
  uint8_t fresh[256][3];
  GkDefaultPalette(fresh);
  EXPECT_EQ(std::memcmp(fresh, Graphics.Palette, sizeof fresh), 0);
}

// Each opening starts blank whatever the ones before it drew, a larger screen
// after a smaller one included: what the smaller one did not clear is still there.
TEST_F(GraphicsKernelTest, EveryOpeningStartsBlankAfterLargerAndSmallerOnes) {
  const int16_t modes[] = {6, 0, 6, 2, 4, 1, 3, 6};
  for (size_t i = 0; i < std::size(modes); ++i) {
    SCOPED_TRACE(i);
    OpenMode(modes[i]);
    EXPECT_EQ(CountSet(), 0);
    GkSetFillStyleSolid(static_cast<int>(i) + 1);
    GkBar(0, 0, GkMaxX(), GkMaxY());
    EXPECT_EQ(Pixel(GkMaxX(), GkMaxY()), static_cast<int>(i) + 1);
  }
}

TEST_F(GraphicsKernelTest, ClearingEmptiesTheScreenAndHomesThePosition) {
  GkSetFillStyleSolid(200);
  GkBar(5, 5, 319, 199);
  Graphics.CurrentX = 40, Graphics.CurrentY = 50;
  GkClearDevice();
  EXPECT_EQ(CountSet(), 0);
  EXPECT_EQ(Graphics.CurrentX, 0);
  EXPECT_EQ(Graphics.CurrentY, 0);
}

TEST_F(GraphicsKernelTest, EveryVisibleChangeMovesTheGeneration) {
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"pixel", [] { GkPutPixel(3, 4, 1); }},
      {"palette", [] { GkSetRgbPalette(5, 1, 2, 3); }},
      {"clear", [] { GkClearDevice(); }},
      {"text", [] { GkOutTextXY(10, 10, "A"); }},
      {"circle", [] { GkCircle(50, 50, 10); }},
      {"ellipse", [] { GkFillEllipse(50, 50, 10, 4); }},
      {"rectangle", [] { GkRectangle(1, 2, 30, 40); }},
      {"bar", [] { GkBar(1, 2, 30, 40); }},
      {"pie", [] { GkPieSlice(100, 100, 80, 100, 20); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    const uint64_t before = Graphics.Generation;
    operation();
    EXPECT_GT(Graphics.Generation, before);
  }
}

// ---- Circles ----------------------------------------------------------------

TEST_F(GraphicsKernelTest, ThinCircleIsACleanRingOnTheRadius) {
  constexpr int cx = 160, cy = 100;
  for (int radius : {1, 2, 4, 11, 37, 90}) {
    SCOPED_TRACE(radius);
    GkClearDevice();
    GkCircle(cx, cy, radius);
    int set = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < Graphics.Height; ++y)
      for (int x = 0; x < Graphics.Width; ++x) {
        if (Pixel(x, y) == 0) continue;
        ++set, firstX = x, firstY = y;
        EXPECT_EQ(Pixel(x, y), 255);
        // The pixel nearest the curve lies within half a pixel of it ...
        EXPECT_LE(std::fabs(Distance(x - cx, y - cy) - radius), 0.5) << x << "," << y;
        // ... and the ring neither breaks nor doubles: two neighbours each.
        EXPECT_EQ(SetNeighbours(x, y), 2) << x << "," << y;
      }
    EXPECT_EQ(ConnectedCount(firstX, firstY), set);  // one ring, not pieces
    for (auto [dx, dy] : {std::pair{radius, 0}, {-radius, 0}, {0, radius}, {0, -radius}})
      EXPECT_NE(Pixel(cx + dx, cy + dy), 0) << dx << "," << dy;
  }
}

TEST_F(GraphicsKernelTest, CircleOfRadiusZeroIsItsCentre) {
  GkCircle(40, 30, 0);
  EXPECT_EQ(CountSet(), 1);
  EXPECT_EQ(Pixel(40, 30), 255);
}

TEST_F(GraphicsKernelTest, ThickCircleCoversTheDistancesOneEitherSideOfTheRadius) {
  constexpr int cx = 160, cy = 100;
  GkSetLineThickness(3);
  GkSetColor(42);
  for (int radius : {0, 1, 2, 5, 17, 60, 95}) {
    SCOPED_TRACE(radius);
    GkClearDevice();
    GkCircle(cx, cy, radius);
    // Exactly the pixels whose distance rounds to radius - 1 .. radius + 1.
    for (int y = cy - radius - 4; y <= cy + radius + 4; ++y)
      for (int x = cx - radius - 4; x <= cx + radius + 4; ++x) {
        const long rounded = RoundedDistance(x - cx, y - cy);
        const int expected = rounded >= radius - 1 && rounded <= radius + 1 ? 42 : 0;
        ASSERT_EQ(Pixel(x, y), expected) << x << "," << y;
      }
  }
}

TEST_F(GraphicsKernelTest, ThickRingAlongSeveralAnglesIsThreePixelsDeep) {
  constexpr int cx = 400, cy = 300, radius = 150;
  OpenMode(3);
  GkSetLineThickness(3);
  GkCircle(cx, cy, radius);
  for (int degrees = 0; degrees < 360; degrees += 23) {
    SCOPED_TRACE(degrees);
    const double angle = degrees * std::numbers::pi / 180;
    // Walk out along the ray: set exactly where the rounded distance is 149..151.
    for (double step = radius - 4; step <= radius + 4; step += 0.25) {
      const int x = static_cast<int>(std::lround(cx + step * std::cos(angle)));
      const int y = static_cast<int>(std::lround(cy - step * std::sin(angle)));
      const long rounded = RoundedDistance(x - cx, y - cy);
      EXPECT_EQ(Pixel(x, y) != 0, rounded >= radius - 1 && rounded <= radius + 1) << x << "," << y;
    }
  }
}

// Concentric thick rings, each drawn over the last in its own colour, the way the
// standard depth maps build a solid of revolution.
struct RingsCase {
  const char* Name;
  int16_t Mode;
  std::function<int(int)> Radius;  // radius of ring i
  int Count;
};

TEST_F(GraphicsKernelTest, ConcentricThickRingsLeaveNoHole) {
  const RingsCase cases[] = {
      {"half a pixel apart", 0, [](int i) { return static_cast<int>(std::nearbyint(10 + i * 0.5)); }, 61},
      {"torus on the small screen", 0,
       [](int i) { return static_cast<int>(std::nearbyint(2 * 28 + 28 * std::cos(i / 100.0))); }, 315},
      {"torus on the largest screen", 6,
       [](int i) { return static_cast<int>(std::nearbyint(2 * 146 + 146 * std::cos(i / 100.0))); }, 315},
      {"sphere", 2, [](int i) { return static_cast<int>(std::nearbyint(215.55 * std::cos(i / 200.0))); }, 315},
  };
  for (const RingsCase& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenMode(c.Mode);
    GkSetLineThickness(3);
    const int cx = GkMaxX() / 2, cy = GkMaxY() / 2;
    int smallest = c.Radius(0), largest = c.Radius(0);
    for (int i = 0; i < c.Count; ++i) {
      GkSetColor(1 + i % 200);
      GkCircle(cx, cy, c.Radius(i));
      smallest = std::min(smallest, c.Radius(i));
      largest = std::max(largest, c.Radius(i));
    }
    int holes = 0, strays = 0;
    for (int y = 0; y < Graphics.Height; ++y)
      for (int x = 0; x < Graphics.Width; ++x) {
        const long rounded = RoundedDistance(x - cx, y - cy);
        const bool covered = rounded >= smallest - 1 && rounded <= largest + 1;
        holes += covered && Pixel(x, y) == 0;
        strays += !covered && Pixel(x, y) != 0;
      }
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(strays, 0);
  }
}

// ---- Filled ellipses ---------------------------------------------------------------

TEST_F(GraphicsKernelTest, FilledEllipseHasItsInteriorInsideItsBorder) {
  constexpr int cx = 100, cy = 80;
  struct {
    int Rx, Ry;
  } cases[] = {{9, 5}, {5, 9}, {30, 30}, {1, 12}, {40, 3}};
  GkSetColor(200);
  GkSetFillStyleSolid(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Rx) + "x" + std::to_string(c.Ry));
    GkClearDevice();
    GkFillEllipse(cx, cy, c.Rx, c.Ry);
    EXPECT_EQ(Pixel(cx, cy), 7);
    EXPECT_EQ(Pixel(cx - c.Rx, cy), 200);
    EXPECT_EQ(Pixel(cx + c.Rx, cy), 200);
    EXPECT_EQ(Pixel(cx, cy - c.Ry), 200);
    EXPECT_EQ(Pixel(cx, cy + c.Ry), 200);
    for (int y = cy - c.Ry - 2; y <= cy + c.Ry + 2; ++y)
      for (int x = cx - c.Rx - 2; x <= cx + c.Rx + 2; ++x) {
        const double dx = double(x - cx) / c.Rx, dy = double(y - cy) / c.Ry;
        const double inside = dx * dx + dy * dy;
        // Nothing on or inside the ellipse is left unset, nothing far outside is set.
        if (inside <= 1) { EXPECT_NE(Pixel(x, y), 0) << x << "," << y; }
        const double ox = double(x - cx) / (c.Rx + 1), oy = double(y - cy) / (c.Ry + 1);
        if (ox * ox + oy * oy > 1) { EXPECT_EQ(Pixel(x, y), 0) << x << "," << y; }
        // The interior never touches the background: the border closes it in.
        if (Pixel(x, y) == 7) {
          EXPECT_NE(Pixel(x - 1, y), 0);
          EXPECT_NE(Pixel(x + 1, y), 0);
          EXPECT_NE(Pixel(x, y - 1), 0);
          EXPECT_NE(Pixel(x, y + 1), 0);
        }
      }
  }
}

TEST_F(GraphicsKernelTest, ThinEllipseBorderIsACleanRing) {
  // A fill in the background colour leaves the border alone on the screen.
  GkSetFillStyleSolid(0);
  for (auto [rx, ry] : {std::pair{9, 5}, {5, 9}, {33, 12}, {2, 20}, {60, 61}}) {
    SCOPED_TRACE(std::to_string(rx) + "x" + std::to_string(ry));
    GkClearDevice();
    GkFillEllipse(160, 100, rx, ry);
    const int set = CountSet();
    ASSERT_GT(set, 0);
    EXPECT_EQ(ConnectedCount(160 + rx, 100), set);
    for (int y = 0; y < Graphics.Height; ++y)
      for (int x = 0; x < Graphics.Width; ++x)
        if (Pixel(x, y) != 0) { EXPECT_EQ(SetNeighbours(x, y), 2) << x << "," << y; }
  }
}

TEST_F(GraphicsKernelTest, ThickBorderedDiscSplitsIntoBorderAndInterior) {
  constexpr int cx = 150, cy = 90, radius = 20;
  GkSetLineThickness(3);
  GkSetColor(30);
  GkSetFillStyleSolid(12);
  GkFillEllipse(cx, cy, radius, radius);
  for (int y = cy - radius - 3; y <= cy + radius + 3; ++y)
    for (int x = cx - radius - 3; x <= cx + radius + 3; ++x) {
      const long rounded = RoundedDistance(x - cx, y - cy);
      const int expected = rounded > radius + 1 ? 0 : rounded >= radius - 1 ? 30 : 12;
      ASSERT_EQ(Pixel(x, y), expected) << x << "," << y;
    }
}

TEST_F(GraphicsKernelTest, EllipseWithAZeroRadiusIsALine) {
  struct {
    int Rx, Ry, Thickness;
    int Left, Top, Right, Bottom;  // the pixels set, all in the drawing colour
  } cases[] = {
      {0, 0, 1, 50, 40, 50, 40}, {0, 3, 1, 50, 37, 50, 43}, {4, 0, 1, 46, 40, 54, 40}, {0, 0, 3, 49, 39, 51, 41},
  };
  GkSetColor(90);
  GkSetFillStyleSolid(91);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Rx) + "x" + std::to_string(c.Ry) + " thickness " + std::to_string(c.Thickness));
    GkClearDevice();
    GkSetLineThickness(c.Thickness);
    GkFillEllipse(50, 40, c.Rx, c.Ry);
    EXPECT_EQ(CountSet(), (c.Right - c.Left + 1) * (c.Bottom - c.Top + 1));
    for (int y = c.Top; y <= c.Bottom; ++y)
      for (int x = c.Left; x <= c.Right; ++x) EXPECT_EQ(Pixel(x, y), 90) << x << "," << y;
  }
}

// ---- Rectangles and bars ---------------------------------------------------------

TEST_F(GraphicsKernelTest, RectangleIsAnOutlineCentredOnTheEdges) {
  struct {
    int Thickness;
    int Left, Top, Right, Bottom;  // as passed, possibly swapped
  } cases[] = {{1, 10, 20, 40, 35}, {1, 40, 35, 10, 20}, {3, 10, 20, 40, 35}, {3, 40, 20, 10, 35}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Thickness);
    GkClearDevice();
    // The inside keeps what was there before.
    GkSetFillStyleSolid(9);
    GkBar(0, 0, 60, 60);
    GkSetLineThickness(c.Thickness);
    GkSetColor(33);
    GkRectangle(c.Left, c.Top, c.Right, c.Bottom);
    const int h = c.Thickness / 2;
    for (int y = 0; y <= 60; ++y)
      for (int x = 0; x <= 60; ++x) {
        const bool outer = x >= 10 - h && x <= 40 + h && y >= 20 - h && y <= 35 + h;
        const bool inner = x > 10 + h && x < 40 - h && y > 20 + h && y < 35 - h;
        ASSERT_EQ(Pixel(x, y), outer && !inner ? 33 : 9) << x << "," << y;
      }
  }
}

TEST_F(GraphicsKernelTest, RectangleOfOnePointIsADot) {
  for (int thickness : {1, 3}) {
    GkClearDevice();
    GkSetLineThickness(thickness);
    GkRectangle(70, 60, 70, 60);
    EXPECT_EQ(CountSet(), thickness * thickness);
    EXPECT_EQ(Pixel(70, 60), 255);
  }
}

TEST_F(GraphicsKernelTest, BarFillsBothCornersInAnyOrderWithoutOutline) {
  const int corners[][4] = {{12, 7, 30, 19}, {30, 19, 12, 7}, {30, 7, 12, 19}, {12, 19, 30, 7}};
  GkSetColor(1);  // the drawing colour plays no part
  GkSetFillStyleSolid(66);
  GkSetLineThickness(3);
  for (const auto& c : corners) {
    SCOPED_TRACE(std::to_string(c[0]) + "," + std::to_string(c[1]));
    GkClearDevice();
    GkBar(c[0], c[1], c[2], c[3]);
    EXPECT_EQ(CountSet(), 19 * 13);
    EXPECT_EQ(Pixel(12, 7), 66);
    EXPECT_EQ(Pixel(30, 19), 66);
    EXPECT_EQ(Pixel(11, 7), 0);
    EXPECT_EQ(Pixel(31, 19), 0);
    EXPECT_EQ(Pixel(20, 6), 0);
    EXPECT_EQ(Pixel(20, 20), 0);
  }
}

// ---- Pie slices ---------------------------------------------------------------------

TEST_F(GraphicsKernelTest, NarrowPieSliceOpensUpward) {
  constexpr int cx = 100, cy = 120, radius = 30;
  GkSetFillStyleSolid(15);
  GkPieSlice(cx, cy, 80, 100, radius);
  for (int k = 1; k <= radius; ++k) {
    EXPECT_NE(Pixel(cx, cy - k), 0) << k;  // straight up is inside
    EXPECT_EQ(Pixel(cx, cy + k), 0) << k;  // straight down is not
    EXPECT_EQ(Pixel(cx - k, cy), 0) << k;
    EXPECT_EQ(Pixel(cx + k, cy), 0) << k;
  }
  EXPECT_EQ(Pixel(cx, cy - radius - 1), 0);
  // Filled inside, outlined along the arc and the two sides.
  EXPECT_EQ(Pixel(cx, cy - 20), 15);
  EXPECT_EQ(Pixel(cx, cy - radius), 255);
  for (int y = 0; y < Graphics.Height; ++y)
    for (int x = 0; x < Graphics.Width; ++x)
      if (Pixel(x, y) != 0 && (x != cx || y != cy)) {
        EXPECT_LT(y, cy);
        EXPECT_NEAR(AngleOf(x - cx, y - cy), 90, 10 + 1e-9) << x << "," << y;
      }
}

TEST_F(GraphicsKernelTest, PieSliceCoversItsAnglesCounterClockwise) {
  struct {
    int Start, End;
    std::function<bool(double)> Covers;  // whether a direction, in degrees, lies in the slice
  } cases[] = {
      {0, 90, [](double a) { return a < 90; }},
      {180, 270, [](double a) { return a > 180 && a < 270; }},
      {350, 10, [](double a) { return a > 350 || a < 10; }},    // through zero
      {270, 90, [](double a) { return a > 270 || a < 90; }},    // the right half
      {90, 270, [](double a) { return a > 90 && a < 270; }},    // the left half
      {-90, 0, [](double a) { return a > 270; }},               // a negative start
      {0, 360, [](double) { return true; }},                    // a whole turn
  };
  constexpr int cx = 150, cy = 100, radius = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Start) + ".." + std::to_string(c.End));
    GkClearDevice();
    GkPieSlice(cx, cy, c.Start, c.End, radius);
    // Directions a few degrees clear of the slice's edges, at half the radius.
    for (int degrees = 2; degrees < 360; degrees += 15) {
      const double angle = degrees * std::numbers::pi / 180;
      const int x = cx + static_cast<int>(std::lround(radius / 2.0 * std::cos(angle)));
      const int y = cy - static_cast<int>(std::lround(radius / 2.0 * std::sin(angle)));
      EXPECT_EQ(Pixel(x, y) != 0, c.Covers(degrees)) << degrees;
    }
  }
}

TEST_F(GraphicsKernelTest, BothStraightEdgesBelongToTheSlice) {
  struct {
    int Start, End;
    int Dx, Dy;  // one step along the start edge
    int Ex, Ey;  // one step along the end edge
  } cases[] = {
      {0, 90, 1, 0, 0, -1}, {90, 180, 0, -1, -1, 0}, {180, 270, -1, 0, 0, 1}, {270, 360, 0, 1, 1, 0},
      {45, 135, 1, -1, -1, -1}, {225, 315, -1, 1, 1, 1},
  };
  constexpr int cx = 150, cy = 100, radius = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Start) + ".." + std::to_string(c.End));
    GkClearDevice();
    GkPieSlice(cx, cy, c.Start, c.End, radius);
    for (int k = 1; Distance(k * c.Dx, k * c.Dy) <= radius; ++k) {
      EXPECT_EQ(Pixel(cx + k * c.Dx, cy + k * c.Dy), 255) << k;
      EXPECT_EQ(Pixel(cx + k * c.Ex, cy + k * c.Ey), 255) << k;
    }
  }
}

TEST_F(GraphicsKernelTest, PieSliceStaysWithinItsRadius) {
  constexpr int cx = 150, cy = 100, radius = 25;
  GkPieSlice(cx, cy, 0, 360, radius);
  for (int y = 0; y < Graphics.Height; ++y)
    for (int x = 0; x < Graphics.Width; ++x) {
      const double d = Distance(x - cx, y - cy);
      if (d <= radius) { EXPECT_NE(Pixel(x, y), 0) << x << "," << y; }
      if (d > radius) { EXPECT_EQ(Pixel(x, y), 0) << x << "," << y; }
    }
}

// ---- Text ---------------------------------------------------------------------------

// Whether the dot at (column, row) of character c is set.
bool FontDot(char c, int column, int row) { return (FontRow(static_cast<uint8_t>(c), row) & (0x80 >> column)) != 0; }

TEST_F(GraphicsKernelTest, TextStandsWhereItsJustificationPutsIt) {
  struct {
    int Horizontal, Vertical, Size, X, Y;
    const char* Text;
    int Left, Top;  // where the cell box must stand
  } cases[] = {
      {LeftText, TopText, 1, 10, 20, "F7", 10, 20},
      {CenterTextHorizontal, CenterTextVertical, 1, 160, 100, "Fj", 152, 96},
      {CenterTextHorizontal, CenterTextVertical, 3, 160, 100, "Fj", 136, 88},
      {CenterTextHorizontal, TopText, 2, 100, 50, "abc", 76, 50},
      {LeftText, CenterTextVertical, 2, 30, 60, "Q", 30, 52},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text + std::string(" size ") + std::to_string(c.Size));
    GkClearDevice();
    GkSetFillStyleSolid(9);  // a background that must show between the dots
    GkBar(0, 0, 319, 199);
    GkSetColor(44);
    GkSetTextStyle(c.Size);
    GkSetTextJustify(c.Horizontal, c.Vertical);
    GkOutTextXY(c.X, c.Y, c.Text);
    const int length = static_cast<int>(std::strlen(c.Text));
    const int cell = 8 * c.Size;
    // Every dot an n x n block, everything else around and between them unchanged.
    for (int y = c.Top - 2; y < c.Top + cell + 2; ++y)
      for (int x = c.Left - 2; x < c.Left + cell * length + 2; ++x) {
        const bool inBox = x >= c.Left && y >= c.Top && y < c.Top + cell && x < c.Left + cell * length;
        const int character = (x - c.Left) / cell;
        const bool dot = inBox && FontDot(c.Text[character], (x - c.Left) % cell / c.Size, (y - c.Top) / c.Size);
        ASSERT_EQ(Pixel(x, y), dot ? 44 : 9) << x << "," << y;
      }
  }
}

TEST_F(GraphicsKernelTest, CharactersWithoutAGlyphDrawNothing) {
  GkOutTextXY(5, 5, std::string("\x01\x7f\xc8 ", 4));
  EXPECT_EQ(CountSet(), 0);
}

// ---- The font -----------------------------------------------------------------------

TEST(Font8x8, EveryPrintableCharacterHasItsOwnGlyph) {
  std::vector<std::vector<uint8_t>> glyphs;
  for (int c = 32; c <= 126; ++c) {
    std::vector<uint8_t> rows;
    for (int row = 0; row < 8; ++row) rows.push_back(FontRow(static_cast<uint8_t>(c), row));
    const bool blank = std::all_of(rows.begin(), rows.end(), [](uint8_t r) { return r == 0; });
    EXPECT_EQ(blank, c == ' ') << c;
    // Two characters with the same dots would read alike: a copying slip.
    for (size_t other = 0; other < glyphs.size(); ++other)
      EXPECT_NE(glyphs[other], rows) << char(c) << " looks like " << char(32 + other);
    glyphs.push_back(rows);
  }
}

TEST(Font8x8, OtherCodesAndRowsAreBlank) {
  for (int c : {0, 1, 31, 127, 128, 200, 255})
    for (int row = 0; row < 8; ++row) EXPECT_EQ(FontRow(static_cast<uint8_t>(c), row), 0) << c;
  for (int row : {-1, 8, 100}) EXPECT_EQ(FontRow('A', row), 0);
}

TEST(Font8x8, LeftmostDotIsTheHighestBit) {
  // A slash rises to the right: its top dot stands right of its bottom dot.
  EXPECT_LT(FontRow('/', 1), FontRow('/', 5));
  // L has its stem on the left and its foot reaching right from it.
  const uint8_t stem = FontRow('L', 0);
  EXPECT_EQ(std::popcount(stem), 1);
  EXPECT_GT(FontRow('L', 6), stem);
  EXPECT_EQ(FontRow('L', 6) & stem, stem);
  // Capitals stand on row 6 and leave row 7 for descenders.
  EXPECT_NE(FontRow('E', 6), 0);
  EXPECT_EQ(FontRow('E', 7), 0);
  EXPECT_NE(FontRow('g', 7), 0);
}

// ---- Cut off at the screen's edges ----------------------------------------------

struct EdgeCase {
  const char* Name;
  int X, Y;  // where the shape stands on the small screen
  std::function<void(int x, int y)> Draw;
};

// Each shape is drawn across an edge of the small screen and again, shifted, in
// the middle of the largest one: the small screen must show exactly the part of
// it that falls on it, nothing wrapped from a neighbouring row, and no byte past
// the picture may change.
TEST_F(GraphicsKernelTest, ShapesCrossingTheEdgeKeepOnlyTheirPartOnTheScreen) {
  const EdgeCase cases[] = {
      {"thick circle, right edge", 315, 100, [](int x, int y) { GkSetLineThickness(3); GkCircle(x, y, 20); }},
      {"thin circle, top left", 3, 2, [](int x, int y) { GkCircle(x, y, 30); }},
      {"big circle around the screen", 160, 100, [](int x, int y) { GkSetLineThickness(3); GkCircle(x, y, 185); }},
      {"huge circle from below", 160, 500, [](int x, int y) { GkCircle(x, y, 420); }},
      {"ellipse, bottom", 200, 195, [](int x, int y) { GkSetLineThickness(3); GkFillEllipse(x, y, 40, 12); }},
      {"ellipse, left", -10, 100, [](int x, int y) { GkFillEllipse(x, y, 49, 49); }},
      {"rectangle, bottom right", 300, 190, [](int x, int y) { GkSetLineThickness(3); GkRectangle(x, y, x + 40, y + 40); }},
      {"rectangle, top left", -1, -1, [](int x, int y) { GkSetLineThickness(3); GkRectangle(x, y, x + 10, y + 10); }},
      {"bar around the screen", -5, -5, [](int x, int y) { GkBar(x, y, x + 330, y + 210); }},
      {"pie, top", 60, 5, [](int x, int y) { GkPieSlice(x, y, 30, 150, 40); }},
      {"pie, right", 318, 150, [](int x, int y) { GkSetLineThickness(3); GkPieSlice(x, y, 0, 360, 30); }},
      {"text, right edge", 300, 50, [](int x, int y) { GkSetTextStyle(3); GkOutTextXY(x, y, "WIDE TEXT"); }},
      {"text, left and top", -6, -5, [](int x, int y) { GkSetTextStyle(2); GkOutTextXY(x, y, "Left"); }},
      {"centred text, bottom", 160, 198,
       [](int x, int y) {
         GkSetTextStyle(4);
         GkSetTextJustify(CenterTextHorizontal, CenterTextVertical);
         GkOutTextXY(x, y, "centre");
       }},
  };
  constexpr int shift = 450;  // the small screen's place inside the largest
  std::vector<uint8_t> whole;
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The reference, drawn where nothing is cut off.
    OpenMode(6);
    GkSetFillStyleSolid(20);
    c.Draw(c.X + shift, c.Y + shift);
    whole.assign(Graphics.Pixels, Graphics.Pixels + 1280 * 1024);

    OpenMode(0);
    GkSetFillStyleSolid(20);
    std::memset(Graphics.Pixels + 320 * 200, 0xAB, sizeof Graphics.Pixels - 320 * 200);
    uint8_t palette[256][3];
    std::memcpy(palette, Graphics.Palette, sizeof palette);
    c.Draw(c.X, c.Y);

    int differences = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) differences += Pixel(x, y) != whole[(y + shift) * 1280 + x + shift];
    EXPECT_EQ(differences, 0);
    EXPECT_GT(CountSet(), 0);  // the part on the screen was drawn
    int outside = 0;
    for (size_t i = 320 * 200; i < sizeof Graphics.Pixels; ++i) outside += Graphics.Pixels[i] != 0xAB;
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(std::memcmp(palette, Graphics.Palette, sizeof palette), 0);
    EXPECT_EQ(Graphics.Width, 320);
    EXPECT_EQ(Graphics.Height, 200);
  }
}

TEST_F(GraphicsKernelTest, ShapesWhollyOffTheScreenWriteNothing) {
  const std::function<void()> shapes[] = {
      [] { GkCircle(-100, 50, 30); },
      [] { GkFillEllipse(500, 50, 30, 10); },
      [] { GkRectangle(10, 300, 40, 400); },
      [] { GkBar(-50, -50, -1, -1); },
      [] { GkPieSlice(50, -60, 0, 360, 40); },
      [] { GkOutTextXY(320, 10, "past the right edge"); },
      [] { GkOutTextXY(10, -8, "above the top"); },
  };
  std::memset(Graphics.Pixels + 320 * 200, 0xAB, sizeof Graphics.Pixels - 320 * 200);
  for (const auto& shape : shapes) shape();
  EXPECT_EQ(CountSet(), 0);
  int outside = 0;
  for (size_t i = 320 * 200; i < sizeof Graphics.Pixels; ++i) outside += Graphics.Pixels[i] != 0xAB;
  EXPECT_EQ(outside, 0);
}

TEST_F(GraphicsKernelTest, DrawingWhileClosedWritesNothing) {
  GkCloseGraph();
  GkReset();
  std::memset(Graphics.Pixels, 0xAB, sizeof Graphics.Pixels);
  GkBar(0, 0, 100, 100);
  GkCircle(10, 10, 5);
  GkFillEllipse(10, 10, 5, 3);
  GkOutTextXY(0, 0, "x");
  GkPieSlice(10, 10, 0, 90, 5);
  const auto untouched = std::count(std::begin(Graphics.Pixels), std::end(Graphics.Pixels), 0xAB);
  EXPECT_EQ(untouched, static_cast<long>(sizeof Graphics.Pixels));
}

}  // namespace
