// Shapes and text on the graphics screen.
//
// Every shape is cut to the screen here, span by span, so nothing is ever written
// outside the open mode's picture; a shape partly off the screen keeps the part
// that is on it. Round shapes are measured in half pixels, so that their edges
// fall on exact integer tests and a ring drawn from one radius to the next meets
// its neighbour without a gap.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/GraphicsKernel.h"

namespace {

using Wide = int64_t;  // coordinates and squared radii; 64 bits hold every sum below

constexpr int ThickHalfWidth = 1;    // a 3-pixel line reaches one pixel either side of its middle
constexpr int MaxRadius = 16384;     // far beyond any screen; (2r + 3)^4 still fits in 64 bits
constexpr int AspectUnit = 10000;    // an aspect value of 10000 means square pixels
constexpr int FullTurn = 360;        // degrees
constexpr double DegreesPerRadian = 57.295779513082320876798;
constexpr double AngleSlack = 1e-9;  // a pixel exactly on an edge angle belongs to the slice
// Closer than this (as a share of its distance from the apex) to an edge's line, a
// pixel is measured by its angle: far beyond the slack above, far below a pixel.
constexpr double LineHair = 1e-6;
constexpr int CellDots = 8;          // the font's cell is 8 x 8 dots

int LineHalfWidth() { return Graphics.LineThickness == 3 ? ThickHalfWidth : 0; }

// The vertical radius of a circle: the mode's aspect turns pixels of a non-square
// screen back into a round shape (every mode we offer has square pixels).
int VerticalRadius(int radius) { return static_cast<int>(Wide(radius) * GraphicsAspect / AspectUnit); }

bool RadiusAccepted(int radius) { return radius >= 0 && radius <= MaxRadius; }

// One run of pixels on row y, cut to the screen.
void Span(Wide left, Wide right, Wide y, uint8_t color) {
  if (y < 0 || y >= Graphics.Height) return;
  left = std::max<Wide>(left, 0);
  right = std::min<Wide>(right, Graphics.Width - 1);
  if (left > right) return;
  std::memset(&Graphics.Pixels[y * Graphics.Width + left], color, static_cast<size_t>(right - left + 1));
  ++Graphics.Generation;
}

void Dot(Wide x, Wide y, uint8_t color) { Span(x, x, y, color); }

// A filled box, both corners included, given in either order.
void Box(Wide left, Wide top, Wide right, Wide bottom, uint8_t color) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Rows off the screen are skipped before the loop, so a huge box costs no more than the screen.
  top = std::max<Wide>(top, 0);
  bottom = std::min<Wide>(bottom, Graphics.Height - 1);
  for (Wide y = top; y <= bottom; ++y) Span(left, right, y, color);
}

// The rows of the screen that a shape centred on row cy reaching 'reach' rows up
// and down can touch.
Wide FirstRow(Wide cy, Wide reach) { return std::max<Wide>(-reach, -cy); }
Wide LastRow(Wide cy, Wide reach) { return std::min<Wide>(reach, Graphics.Height - 1 - cy); }

Wide SquareRootFloor(Wide value) {
  auto root = static_cast<Wide>(std::sqrt(static_cast<double>(value)));
  while (root * root > value) --root;
  while ((root + 1) * (root + 1) <= value) ++root;
  return root;
}

// The widest |dx| on row dy of the ellipse whose semi-axes are a/2 and b/2 pixels
// (a and b counted in half pixels, both above 0): (2dx/a)^2 + (2dy/b)^2 <= 1.
// -1 when the row misses the ellipse. With odd a and b no pixel lies exactly on
// the edge, so the half-pixel bands of thick outlines have no ties to break.
Wide RowHalfWidth(Wide a, Wide b, Wide dy) {
  const Wide room = a * a * b * b - (2 * dy) * (2 * dy) * a * a;
  if (room < 0) return -1;
  return SquareRootFloor(room / (4 * b * b));
}

// The ellipse's interior: every pixel inside or on the ellipse of semi-axes rx and ry.
void FilledOval(Wide cx, Wide cy, int rx, int ry, uint8_t color) {
  // A zero radius leaves a line (or the centre point) as the whole interior.
  if (rx == 0 || ry == 0) {
    Box(cx - rx, cy - ry, cx + rx, cy + ry, color);
    return;
  }
  for (Wide dy = FirstRow(cy, ry); dy <= LastRow(cy, ry); ++dy) {
    const Wide half = RowHalfWidth(2 * Wide(rx), 2 * Wide(ry), dy);
    if (half >= 0) Span(cx - half, cx + half, cy + dy, color);
  }
}

// Four mirrored points of an outline.
void Mirror4(Wide cx, Wide cy, Wide x, Wide y, uint8_t color) {
  Dot(cx + x, cy + y, color);
  Dot(cx - x, cy + y, color);
  Dot(cx + x, cy - y, color);
  Dot(cx - x, cy - y, color);
}

// A one-pixel outline that never breaks or doubles: where the curve is flatter
// than 45 degrees it takes one pixel per column, where steeper one per row, each
// the pixel nearest the curve (midpoint tests, exact in integers, scaled by 4).
void ThinOval(Wide cx, Wide cy, int rx, int ry, uint8_t color) {
  if (rx == 0 || ry == 0) {
    Box(cx - rx, cy - ry, cx + rx, cy + ry, color);
    return;
  }
  const Wide a2 = Wide(rx) * rx, b2 = Wide(ry) * ry;
  Wide x = 0, y = ry;
  bool steppedFlat = false;
  // Flat part from the top: step right; step down too when the midpoint below the next column is not inside.
  while (b2 * x < a2 * y) {
    Mirror4(cx, cy, x, y, color);
    steppedFlat = 4 * b2 * (x + 1) * (x + 1) + a2 * (2 * y - 1) * (2 * y - 1) - 4 * a2 * b2 < 0;
    if (!steppedFlat) --y;
    ++x;
  }
  // Steep part down to the axis: step down; step right too when the midpoint beside the next row is inside.
  for (bool first = true; y >= 0; --y, first = false) {
    const bool stepRight = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2 < 0;
    // Where the parts meet, a corner between a step right and a step down is left
    // out: the pixels either side of it already touch diagonally.
    if (!(first && steppedFlat && !stepRight)) Mirror4(cx, cy, x, y, color);
    if (stepRight) ++x;
  }
}

// A 3-pixel outline: every pixel whose distance from the centre, measured against
// the ellipse, rounds to within one pixel of the radius, i.e. the band between the
// semi-axes r - 1.5 and r + 1.5. Rings whose radii differ by up to 3 overlap, so
// the many concentric rings of a solid of revolution leave no hole between them.
void ThickOval(Wide cx, Wide cy, int rx, int ry, uint8_t color) {
  const Wide outerA = 2 * Wide(rx) + 3, outerB = 2 * Wide(ry) + 3;
  const Wide innerA = 2 * Wide(rx) - 3, innerB = 2 * Wide(ry) - 3;
  const bool hollow = innerA > 0 && innerB > 0;  // small rings are solid discs
  for (Wide dy = FirstRow(cy, ry + 1); dy <= LastRow(cy, ry + 1); ++dy) {
    const Wide outer = RowHalfWidth(outerA, outerB, dy);
    if (outer < 0) continue;
    const Wide inner = hollow ? RowHalfWidth(innerA, innerB, dy) : -1;
    // The row crosses the band once above and below the hole, twice beside it.
    if (inner < 0) {
      Span(cx - outer, cx + outer, cy + dy, color);
    } else {
      Span(cx - outer, cx - inner - 1, cy + dy, color);
      Span(cx + inner + 1, cx + outer, cy + dy, color);
    }
  }
}

// The outline of an oval in the drawing colour, with the current line thickness.
void Outline(Wide cx, Wide cy, int rx, int ry) {
  if (LineHalfWidth() > 0) {
    ThickOval(cx, cy, rx, ry, Graphics.DrawColor);
  } else {
    ThinOval(cx, cy, rx, ry, Graphics.DrawColor);
  }
}

// A circular sector: its centre, its radii, and the angles it covers, counted
// counter-clockwise from the positive x axis with up the screen positive.
struct EdgeRay {
  double X, Y;   // its direction, up the screen positive
  bool Lattice;  // a multiple of 45 degrees, given in whole numbers
};

struct Sector {
  Wide Cx, Cy;
  int Rx, Ry;
  int Start;  // 0 <= Start < 360
  int Sweep;  // 0 <= Sweep <= 360
  EdgeRay From, To;  // the start and end edges
};

// A pixel's place against an edge ray's line, from the sign of the cross product.
enum EdgeSide { CounterClockwise, Clockwise, OnRay, OnOpposite, NearLine };

EdgeRay RayAt(int degrees) {
  // A multiple of 45 degrees points at whole pixels: its pixels lie exactly on it,
  // and a direction of whole numbers finds them with an exact zero.
  static constexpr double Lattice[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  if (degrees % 45 == 0) return {Lattice[degrees / 45 % 8][0], Lattice[degrees / 45 % 8][1], true};
  const double radians = degrees / DegreesPerRadian;
  return {std::cos(radians), std::sin(radians), false};
}

EdgeSide SideOf(const EdgeRay& ray, Wide dx, Wide dy) {
  const double x = static_cast<double>(dx), y = static_cast<double>(-dy);
  const double cross = ray.X * y - ray.Y * x;
  if (ray.Lattice) {
    if (cross == 0) return ray.X * x + ray.Y * y > 0 ? OnRay : OnOpposite;
  } else if (std::abs(cross) <= LineHair * (std::abs(x) + std::abs(y))) {
    return NearLine;
  }
  return cross > 0 ? CounterClockwise : Clockwise;
}

// Whether a pixel's angle, measured from the start edge, lies within the sweep.
// A pixel a hair's breadth from an edge that is not a lattice direction is
// measured by its angle, so that it falls on the same side as it always has.
bool WithinAngles(const Sector& sector, Wide dx, Wide dy) {
  if (sector.Sweep == FullTurn) return true;
  const EdgeSide from = SideOf(sector.From, dx, dy), to = SideOf(sector.To, dx, dy);
  if (from == NearLine || to == NearLine) {
    double turned = std::atan2(static_cast<double>(-dy), static_cast<double>(dx)) * DegreesPerRadian - sector.Start;
    turned = std::fmod(turned + 2 * FullTurn, FullTurn);
    return turned <= sector.Sweep + AngleSlack || turned >= FullTurn - AngleSlack;
  }
  if (from == OnRay || to == OnRay) return true;
  // The pixel lies half a turn from an edge.
  if (from == OnOpposite || to == OnOpposite) return sector.Sweep >= FullTurn / 2;
  if (sector.Sweep == 0) return false;
  if (sector.Sweep < FullTurn / 2) return from == CounterClockwise && to == Clockwise;
  if (sector.Sweep == FullTurn / 2) return from == CounterClockwise;
  return from == CounterClockwise || to == Clockwise;
}

// The widest |dx| inside the filled ellipse on row dy, -1 when the row misses it:
// dx^2 ry^2 + dy^2 rx^2 <= rx^2 ry^2, |dx| <= rx, |dy| <= ry.
Wide SectorHalfWidth(const Sector& sector, Wide dy) {
  const Wide rx = sector.Rx, ry = sector.Ry;
  if (std::abs(dy) > ry) return -1;
  if (ry == 0) return rx;
  return std::min<Wide>(rx, SquareRootFloor(rx * rx * (ry * ry - dy * dy) / (ry * ry)));
}

struct Run {
  Wide Left, Right;  // both included
};
using Runs = std::vector<Run>;

void AddRun(Runs& runs, Wide left, Wide right) {
  if (left > right) return;
  if (!runs.empty() && runs.back().Right + 1 >= left) {
    runs.back().Right = std::max(runs.back().Right, right);
  } else {
    runs.push_back({left, right});
  }
}

// The sector's pixels on row dy, as runs of dx. Along a row the angle changes
// steadily, so whether a pixel is inside can change only where the row crosses
// an edge's line (and at the apex, on its own row): pixels beside those are
// tested one by one, and each stretch between them is inside or outside whole.
void SectorRow(const Sector& sector, Wide dy, Runs& runs) {
  constexpr Wide Margin = 1;  // a crossing falls between two pixels: both, and one more either side
  runs.clear();
  const Wide half = SectorHalfWidth(sector, dy);
  if (half < 0) return;
  Run near[3];
  int nearCount = 0;
  if (dy == 0) near[nearCount++] = {-Margin, Margin};
  if (sector.Sweep != FullTurn) {
    for (const EdgeRay* ray : {&sector.From, &sector.To}) {
      if (std::abs(ray->Y) < LineHair) continue;  // a level edge lies along row 0 only
      const double crossing = std::clamp(static_cast<double>(-dy) * ray->X / ray->Y, -half - 1.0, half + 1.0);
      const Wide at = static_cast<Wide>(std::floor(crossing));
      near[nearCount++] = {at - Margin, at + 1 + Margin};
    }
  }
  for (int i = 1; i < nearCount; ++i)  // at most three, in order from the left
    for (int j = i; j > 0 && near[j].Left < near[j - 1].Left; --j) std::swap(near[j], near[j - 1]);
  Wide dx = -half;
  for (int i = 0; i <= nearCount && dx <= half; ++i) {
    const Wide stretchEnd = i < nearCount ? std::min(near[i].Left - 1, half) : half;
    if (dx <= stretchEnd) {
      if (WithinAngles(sector, dx, dy)) AddRun(runs, dx, stretchEnd);
      dx = stretchEnd + 1;
    }
    if (i == nearCount) break;
    for (; dx <= std::min(near[i].Right, half); ++dx)
      if ((dx == 0 && dy == 0) || WithinAngles(sector, dx, dy)) AddRun(runs, dx, dx);  // the apex is in every slice
    dx = std::max(dx, near[i].Right + 1);
  }
}

// Whether the sweep passes through the direction of 'degrees'.
bool SweepsThrough(const Sector& sector, int degrees) {
  return ((degrees - sector.Start) % FullTurn + FullTurn) % FullTurn <= sector.Sweep;
}

// The rows the slice reaches, a row to spare either side: the apex's, those where
// its two edges meet the rim, and the disc's top or bottom where the sweep passes
// straight up or down.
void SectorReach(const Sector& sector, Wide& top, Wide& bottom) {
  top = -sector.Ry, bottom = sector.Ry;
  if (sector.Sweep == FullTurn || sector.Rx == 0 || sector.Ry == 0) return;
  double low = 0, high = 0;
  for (const EdgeRay* ray : {&sector.From, &sector.To}) {
    const double length = std::hypot(ray->X, ray->Y);
    const double x = ray->X / length / sector.Rx, y = ray->Y / length / sector.Ry;
    const double rim = -ray->Y / length / std::sqrt(x * x + y * y);  // the row where the edge meets the rim
    low = std::min(low, rim), high = std::max(high, rim);
  }
  if (!SweepsThrough(sector, FullTurn / 4)) top = std::max<Wide>(top, static_cast<Wide>(std::floor(low)) - 1);
  if (!SweepsThrough(sector, 3 * FullTurn / 4)) bottom = std::min<Wide>(bottom, static_cast<Wide>(std::ceil(high)) + 1);
}

// The runs in both a and b, into both.
void Overlap(const Runs& a, const Runs& b, Runs& both) {
  both.clear();
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    AddRun(both, std::max(a[i].Left, b[j].Left), std::min(a[i].Right, b[j].Right));
    if (a[i].Right < b[j].Right) ++i; else ++j;
  }
}

// Room for the runs of three rows and the edge between them, kept from one row to the next.
struct SectorRows {
  Runs Above, Row, Below;
  Runs Shrunk, Beside, Interior, Edge;
};

// The edge pixels of the middle row into rows.Edge: inside, with a neighbour left,
// right, above or below outside.
void EdgeOfRow(SectorRows& rows) {
  rows.Shrunk.clear();
  for (const Run& run : rows.Row) AddRun(rows.Shrunk, run.Left + 1, run.Right - 1);
  Overlap(rows.Shrunk, rows.Above, rows.Beside);
  Overlap(rows.Beside, rows.Below, rows.Interior);
  rows.Edge.clear();
  size_t j = 0;
  for (const Run& run : rows.Row) {
    Wide from = run.Left;
    for (; j < rows.Interior.size() && rows.Interior[j].Right <= run.Right; ++j) {
      AddRun(rows.Edge, from, rows.Interior[j].Left - 1);
      from = rows.Interior[j].Right + 1;
    }
    AddRun(rows.Edge, from, run.Right);
  }
}

void FillRow(const Sector& sector, Wide dy, const Runs& runs, uint8_t color) {
  for (const Run& run : runs) Span(sector.Cx + run.Left, sector.Cx + run.Right, sector.Cy + dy, color);
}

// The sector filled, one span per run, and its edge in the drawing colour; a thick
// line widens each edge pixel to the 3 x 3 block around it, so the line runs
// along the edge's middle. One pass over the rows: each row is filled before the
// edge of the row above it is drawn, as that edge may reach over it, so the
// outline lies over the whole fill as if drawn after it.
void DrawSector(const Sector& sector, uint8_t fillColor, uint8_t drawColor) {
  const Wide half = LineHalfWidth();
  // Edge pixels lie in the sector; those just beside the screen still widen onto it.
  Wide top, bottom;
  SectorReach(sector, top, bottom);
  const Wide first = std::max<Wide>(top, -sector.Cy - half);
  const Wide last = std::min<Wide>(bottom, Graphics.Height - 1 - sector.Cy + half);
  if (first > last) return;
  SectorRows rows;
  SectorRow(sector, first - 1, rows.Above);
  SectorRow(sector, first, rows.Row);
  FillRow(sector, first, rows.Row, fillColor);
  for (Wide dy = first; dy <= last; ++dy) {
    SectorRow(sector, dy + 1, rows.Below);
    if (dy + 1 <= last) FillRow(sector, dy + 1, rows.Below, fillColor);
    EdgeOfRow(rows);
    const Wide y = sector.Cy + dy;
    for (const Run& run : rows.Edge)
      Box(sector.Cx + run.Left - half, y - half, sector.Cx + run.Right + half, y + half, drawColor);
    std::swap(rows.Above, rows.Row);
    std::swap(rows.Row, rows.Below);
  }
}

// One character: only its dots are drawn, each a size x size block, so the
// background of the cell shows between them.
void DrawCharacter(Wide left, Wide top, uint8_t c, Wide size) {
  for (int row = 0; row < CellDots; ++row) {
    const uint8_t bits = FontRow(c, row);
    for (int column = 0; column < CellDots; ++column) {
      if ((bits & (0x80 >> column)) == 0) continue;
      const Wide x = left + column * size, y = top + row * size;
      Box(x, y, x + size - 1, y + size - 1, Graphics.DrawColor);
    }
  }
}

}  // namespace

void GkOutTextXY(int x, int y, std::string_view text) {
  const Wide size = Graphics.TextSize;
  const Wide cell = CellDots * size;
  // Centring puts the middle of the text's cell box, 8n per character wide and
  // 8n tall, on the point; otherwise its top-left corner stands there.
  Wide left = x, top = y;
  if (Graphics.TextHorizontalJustify == CenterTextHorizontal) left -= cell * static_cast<Wide>(text.size()) / 2;
  if (Graphics.TextVerticalJustify == CenterTextVertical) top -= cell / 2;
  for (size_t i = 0; i < text.size(); ++i) {
    const Wide cellLeft = left + static_cast<Wide>(i) * cell;
    // Characters wholly beside the screen are skipped rather than clipped dot by dot.
    if (cellLeft >= Graphics.Width) break;
    if (cellLeft + cell <= 0) continue;
    DrawCharacter(cellLeft, top, static_cast<uint8_t>(text[i]), size);
  }
}

void GkCircle(int x, int y, int radius) {
  if (!RadiusAccepted(radius)) return;
  Outline(x, y, radius, VerticalRadius(radius));
}

void GkFillEllipse(int x, int y, int xRadius, int yRadius) {
  if (!RadiusAccepted(xRadius) || !RadiusAccepted(yRadius)) return;
  // The interior first, then the border over its edge.
  FilledOval(x, y, xRadius, yRadius, Graphics.FillColor);
  Outline(x, y, xRadius, yRadius);
}

void GkRectangle(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Four sides, each a line of the current thickness centred on the edge; the
  // top and bottom sides reach over the corners.
  const Wide h = LineHalfWidth();
  const uint8_t color = Graphics.DrawColor;
  Box(Wide(left) - h, Wide(top) - h, Wide(right) + h, Wide(top) + h, color);
  Box(Wide(left) - h, Wide(bottom) - h, Wide(right) + h, Wide(bottom) + h, color);
  Box(Wide(left) - h, Wide(top) - h, Wide(left) + h, Wide(bottom) + h, color);
  Box(Wide(right) - h, Wide(top) - h, Wide(right) + h, Wide(bottom) + h, color);
}

void GkBar(int left, int top, int right, int bottom) { Box(left, top, right, bottom, Graphics.FillColor); }

void GkPieSlice(int x, int y, int startAngle, int endAngle, int radius) {
  if (!RadiusAccepted(radius)) return;
  // The slice runs counter-clockwise from the start to the end angle; equal
  // angles leave a single ray, a whole turn or more apart the full disc.
  const Wide start = ((Wide(startAngle) % FullTurn) + FullTurn) % FullTurn;
  Wide sweep = ((Wide(endAngle) - startAngle) % FullTurn + FullTurn) % FullTurn;
  if (sweep == 0 && endAngle != startAngle) sweep = FullTurn;
  const Sector sector = {x, y, radius, VerticalRadius(radius), static_cast<int>(start), static_cast<int>(sweep),
                         RayAt(static_cast<int>(start)), RayAt(static_cast<int>((start + sweep) % FullTurn))};
  DrawSector(sector, Graphics.FillColor, Graphics.DrawColor);
}
