// The six shapes as DrawStandardShape draws them, in every video mode: heights
// and radii against the table of values per mode, solids without holes, the
// order of the random numbers, and the message line.
#include <cmath>
#include <string>
#include <vector>

#include "GenerateFixture.h"
#include "generate/Generate.h"
#include "graphics/Graphics.h"
#include "pc/Keyboard.h"
#include "pc/Random.h"

namespace {

// The values the shapes reach in each mode.
struct ModeValues {
  int Mode;
  int A;            // Torus: MaxY div 7
  int TorusOuter;   // first ring's radius
  int TorusInner;   // last ring's radius
  int TorusTop;
  int SphereRim;    // first ring's radius
  int SphereTop;
  int PyramidHalf;  // h: the outermost square reaches h from the centre
  int MessageSize;
};

const ModeValues Modes[] = {
    {0, 28, 84, 28, 9, 90, 19, 99, 4},           {1, 57, 171, 57, 19, 180, 28, 199, 9},
    {2, 68, 204, 68, 23, 216, 32, 239, 9},       {3, 85, 255, 85, 28, 270, 37, 299, 12},
    {4, 109, 327, 109, 36, 345, 45, 383, 15},    {5, 49, 147, 49, 16, 157, 26, 174, 9},
    {6, 146, 438, 146, 49, 460, 56, 511, 19},
};

// Opens the screen in the mode as the program does, then the options and the shape the keys choose.
void DrawShape(int mode, const std::string& keys) {
  HeadlessStart(std::to_string(mode) + "\r" + keys);
  OpenGraphics();
  DrawStandardShape();
}

int CX() { return GkMaxX() / 2; }
int CY() { return GkMaxY() / 2; }
int Nearest(double v) { return static_cast<int>(std::nearbyint(v)); }

int ScreenMax() {
  int top = 0;
  for (int y = 0; y <= GkMaxY(); ++y)
    for (int x = 0; x <= GkMaxX(); ++x) top = std::max<int>(top, GkGetPixel(x, y));
  return top;
}

struct Ring {
  int Radius;
  int Height;
};

std::vector<Ring> TorusRings(int a) {
  std::vector<Ring> rings;
  for (int i = 0; i <= 314; ++i) rings.push_back({Nearest(2 * a + a * std::cos(i / 100.0)), Nearest(a * std::sin(i / 100.0) / 3)});
  return rings;
}

std::vector<Ring> SphereRings(int maxY) {
  const double r = maxY * 0.45;
  std::vector<Ring> rings;
  for (int i = 0; i <= 314; ++i)
    rings.push_back({Nearest(r * std::cos(i / 200.0)), Nearest(r * std::sin(i / 200.0) / 10 + 10)});
  return rings;
}

// Along a line from the centre a 3-pixel ring of radius R covers the distances
// R - 1 .. R + 1; later rings lie over earlier ones.
std::vector<int> AxisProfile(const std::vector<Ring>& rings, int length) {
  std::vector<int> profile(static_cast<size_t>(length), 0);
  for (const Ring& ring : rings)
    for (int d = ring.Radius - 1; d <= ring.Radius + 1; ++d)
      if (d >= 0 && d < length) profile[static_cast<size_t>(d)] = ring.Height;
  return profile;
}

// The screen along the four axes from the centre (right, left, down, up) is the profile.
void ExpectAxesFollow(const std::vector<int>& profile) {
  const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (auto [dx, dy] : dirs) {
    for (int d = 0; d < static_cast<int>(profile.size()); ++d) {
      const int x = CX() + dx * d, y = CY() + dy * d;
      if (x < 0 || y < 0 || x > GkMaxX() || y > GkMaxY()) break;
      ASSERT_EQ(GkGetPixel(x, y), profile[static_cast<size_t>(d)])
          << "distance " << d << " in direction (" << dx << ", " << dy << ")";
    }
  }
}

// Every pixel whose distance from the centre lies in [from, to] has a height within [low, high].
void ExpectBand(double from, double to, int low, int high) {
  for (int y = 0; y <= GkMaxY(); ++y)
    for (int x = 0; x <= GkMaxX(); ++x) {
      const double d = std::hypot(x - CX(), y - CY());
      if (d < from || d > to) continue;
      const int h = GkGetPixel(x, y);
      ASSERT_TRUE(h >= low && h <= high) << "height " << h << " at (" << x << ", " << y << ")";
    }
}

TEST(ShapeTest, TorusRingsAndHeightsInEveryMode) {
  for (const ModeValues& m : Modes) {
    SCOPED_TRACE("mode " + std::to_string(m.Mode));
    DrawShape(m.Mode, "T");
    ASSERT_EQ(GkMaxY() / 7, m.A);
    const std::vector<Ring> rings = TorusRings(m.A);
    ASSERT_EQ(rings.size(), 315u);
    EXPECT_EQ(rings.front().Radius, m.TorusOuter);
    EXPECT_EQ(rings.back().Radius, m.TorusInner);
    EXPECT_EQ(ScreenMax(), m.TorusTop);
    ExpectAxesFollow(AxisProfile(rings, m.TorusOuter + 5));
    // No holes: the tube is solid from just outside the inner rings of height 0 to its outer edge.
    ExpectBand(m.TorusInner + 2, m.TorusOuter, 1, m.TorusTop);
    ExpectBand(m.TorusOuter + 2, 1e9, 0, 0);
    ExpectBand(0, m.TorusInner - 2, 0, 0);
  }
}

TEST(ShapeTest, SphereFromHeightTenAtTheRimToRadiusZeroInEveryMode) {
  for (const ModeValues& m : Modes) {
    SCOPED_TRACE("mode " + std::to_string(m.Mode));
    DrawShape(m.Mode, "S");
    const std::vector<Ring> rings = SphereRings(GkMaxY());
    EXPECT_EQ(rings.front().Radius, m.SphereRim);
    EXPECT_EQ(rings.front().Height, 10);
    EXPECT_EQ(rings.back().Radius, 0);
    EXPECT_EQ(GkGetPixel(CX(), CY()), m.SphereTop);
    EXPECT_EQ(ScreenMax(), m.SphereTop);
    ExpectAxesFollow(AxisProfile(rings, m.SphereRim + 5));
    ExpectBand(0, m.SphereRim, 10, m.SphereTop);  // a dome without holes
    ExpectBand(m.SphereRim + 2, 1e9, 0, 0);
  }
}

TEST(ShapeTest, PyramidSquaresFromZeroOutsideToThirtyAtTheCentreInEveryMode) {
  for (const ModeValues& m : Modes) {
    SCOPED_TRACE("mode " + std::to_string(m.Mode));
    DrawShape(m.Mode, "P");
    const int h = m.PyramidHalf;
    ASSERT_EQ(GkMaxY() / 2, h);
    // A pixel at square distance d lies on the 3-pixel sides of squares d - 1, d
    // and d + 1; the innermost of them, drawn last, gives its height.
    auto heightOf = [h](int square) { return 30 - (30 * square) / h; };
    EXPECT_EQ(heightOf(h), 0);
    for (int y = 0; y <= GkMaxY(); ++y)
      for (int x = 0; x <= GkMaxX(); ++x) {
        const int d = std::max(std::abs(x - CX()), std::abs(y - CY()));
        const int expected = d > h + 1 ? 0 : heightOf(std::max(d - 1, 0));
        ASSERT_EQ(GkGetPixel(x, y), expected) << "(" << x << ", " << y << ")";
      }
    EXPECT_EQ(GkGetPixel(CX(), CY()), 30);
  }
}

TEST(ShapeTest, WavesSetEveryPixelFromTheFormula) {
  for (int mode : {0, 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    DrawShape(mode, "W");
    for (int x = 0; x <= GkMaxX(); ++x)
      for (int y = 0; y <= GkMaxY(); ++y) {
        const double bump = std::cos(x / 64.0) * std::sin(y / 64.0);
        ASSERT_EQ(GkGetPixel(x, y), Nearest(16 * bump * bump)) << "(" << x << ", " << y << ")";
      }
    for (int x = 0; x <= GkMaxX(); ++x) ASSERT_EQ(GkGetPixel(x, 0), 0) << x;
    EXPECT_EQ(GkGetPixel(0, 100), 16);
  }
}

TEST(ShapeTest, ColumnsDrawRadiusThenXThenYForEachDisc) {
  constexpr uint32_t Seed = 4242;
  HeadlessStart("2\rC");
  OpenGraphics();
  SetRandomSeed(Seed);
  DrawStandardShape();
  const int following = Random(1 << 30);

  struct Disc {
    int Radius, X, Y, Height;
  };
  std::vector<Disc> discs;
  SetRandomSeed(Seed);
  for (int i = 1; i <= 90; ++i) {
    const int radius = Random(50);
    const int x = Random(GkMaxX());
    const int y = Random(GkMaxY());
    discs.push_back({radius, x, y, Nearest(i / 3.0)});
  }
  EXPECT_EQ(Random(1 << 30), following) << "three numbers for each of the 90 discs, no more";
  EXPECT_EQ(discs.back().Height, 30);

  // Each disc's centre shows the last disc drawn over it. Discs whose edge passes
  // near the centre are left out: the edge's exact pixels are the kernel's.
  int checked = 0;
  for (const Disc& disc : discs) {
    int expected = -1;
    for (auto later = discs.rbegin(); later != discs.rend(); ++later) {
      const double d = std::hypot(disc.X - later->X, disc.Y - later->Y);
      if (d <= later->Radius + 1) {
        expected = later->Height;
        break;
      }
      if (d <= later->Radius + 2) break;  // on an edge: not decided here
    }
    if (expected < 0) continue;
    ++checked;
    EXPECT_EQ(GkGetPixel(disc.X, disc.Y), expected) << "disc at (" << disc.X << ", " << disc.Y << ")";
  }
  EXPECT_GT(checked, 60);
}

// The message as the kernel itself draws it: colour 10, centred, in the given size.
Screen MessageAsDrawn(const std::string& text, int size) {
  const Screen drawn = ScreenCopy();
  GkClearDevice();
  GkSetColor(10);
  GkSetTextStyle(size);
  GkSetTextJustify(CenterTextHorizontal, CenterTextVertical);
  GkOutTextXY(CX(), CY(), text);
  Screen expected = ScreenCopy();
  std::copy(drawn.begin(), drawn.end(), Graphics.Pixels);
  return expected;
}

TEST(ShapeTest, MessageIsDrawnLargeAtTheCentreInEveryMode) {
  for (const ModeValues& m : Modes) {
    SCOPED_TRACE("mode " + std::to_string(m.Mode));
    DrawShape(m.Mode, "MHi there\r");
    EXPECT_EQ(ScreenCopy(), MessageAsDrawn("Hi there", m.MessageSize));
    EXPECT_EQ(ScreenMax(), 10);
  }
}

TEST(ShapeTest, MessageLineIsTakenWholeAndNeverWrapped) {
  const std::string wide(40, 'W');          // 2880 pixels wide in the 640 x 480 mode
  const std::string overlong(300, 'Q');     // the first 255 are kept
  struct Case {
    std::string Typed, Drawn;
  };
  const Case cases[] = {{"", "VELTOR"}, {"abc", "abc"}, {wide, wide}, {overlong, overlong.substr(0, 255)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Drawn.substr(0, 10));
    DrawShape(2, "M" + c.Typed + "\r");
    const Screen drawn = ScreenCopy();
    EXPECT_EQ(drawn, MessageAsDrawn(c.Drawn, 9));
    EXPECT_GT(std::count(drawn.begin(), drawn.end(), 10), 100);
  }
}

TEST(ShapeTest, NothingIsDrawnWhileTheMessageIsTyped) {
  Screen prompt;
  bool changed = false;
  HeadlessStart("2\rMabc\r", [&] {
    if (!Graphics.Open) return;
    if (prompt.empty() && KbEmpty() && Headless.KeysHandedOut == 3) prompt = ScreenCopy();  // after M
    else if (!prompt.empty() && ScreenCopy() != prompt) changed = true;
  });
  OpenGraphics();
  DrawStandardShape();
  ASSERT_FALSE(prompt.empty());
  EXPECT_FALSE(changed);
  EXPECT_GT(std::count(prompt.begin(), prompt.end(), 100), 100) << "the prompt in colour 100";
}

TEST(ShapeTest, LowerCaseLettersChooseTheSameShapes) {
  for (const char* letter : {"T", "S", "P", "W", "C", "M"}) {
    SCOPED_TRACE(letter);
    const std::string tail = letter[0] == 'M' ? "ok\r" : "";
    SetRandomSeed(9);
    DrawShape(2, letter + tail);
    const Screen upper = ScreenCopy();
    EXPECT_GT(ScreenMax(), 0);
    SetRandomSeed(9);
    DrawShape(2, std::string(1, static_cast<char>(letter[0] - 'A' + 'a')) + tail);
    EXPECT_TRUE(ScreenCopy() == upper);
  }
}

TEST(ShapeTest, OptionsScreenThenAnyOtherKeyLeavesItBlank) {
  for (const char* key : {"\r", "\x1b\r", "5", "\x1b[A", "x"}) {
    Screen options;
    HeadlessStart(std::string("2\r") + key, [&] {
      if (Graphics.Open && options.empty()) options = ScreenCopy();
    });
    OpenGraphics();
    DrawStandardShape();
    EXPECT_EQ(Graphics.LineThickness, 3);
    const Screen after = ScreenCopy();
    EXPECT_EQ(std::count(after.begin(), after.end(), 0), static_cast<long>(after.size())) << "flat";
    // The options: seven lines in colour 100, size 2, 30 rows apart at the left.
    ASSERT_FALSE(options.empty());
    for (int y = 0; y < 196; ++y) {
      bool inLine = y % 30 < 16;
      for (int x = 0; x < 640; ++x) {
        const int pixel = options[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)];
        if (pixel != 0) {
          ASSERT_TRUE(inLine && pixel == 100) << "(" << x << ", " << y << ")";
        }
      }
    }
    EXPECT_GT(std::count(options.begin(), options.end(), 100), 500);
  }
}

// The text in a row of the options screen, read cell by cell against the font:
// size 2 draws each dot of the 8 x 8 font as 2 x 2 pixels, 16 pixels a character.
std::string ReadOptionsLine(const Screen& screen, int top) {
  std::string text;
  for (int left = 0; left + 16 <= 640; left += 16) {
    int found = -1;
    for (int c = 32; c < 127 && found < 0; ++c) {
      bool same = true;
      for (int row = 0; row < 8 && same; ++row)
        for (int dot = 0; dot < 8 && same; ++dot) {
          const bool lit = screen[static_cast<size_t>(top + 2 * row) * 640 + static_cast<size_t>(left + 2 * dot)] != 0;
          same = lit == ((FontRow(static_cast<uint8_t>(c), row) & (0x80 >> dot)) != 0);
        }
      if (same) found = c;
    }
    if (found < 0) return text + "<unreadable>";
    text += static_cast<char>(found);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(ShapeTest, TheOptionsNameEveryShape) {
  Screen options;
  HeadlessStart("2\rx", [&] {
    if (Graphics.Open && options.empty()) options = ScreenCopy();
  });
  OpenGraphics();
  DrawStandardShape();
  ASSERT_FALSE(options.empty());
  const char* const expected[] = {"Options", "(T)orus", "(S)phere", "(P)yramid", "(W)aves", "(C)olumns", "(M)essage"};
  for (int line = 0; line < 7; ++line) EXPECT_EQ(ReadOptionsLine(options, 30 * line), expected[line]) << line;
}

}  // namespace
