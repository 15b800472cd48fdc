// The standard depth map: a shape drawn on the graphics screen so that the
// palette index of every pixel is its height, then the whole screen saved as an
// 8-bit BMP with a random palette. Every size follows from the screen's largest
// coordinates, so one shape gives files of different sizes in different modes.
//
// Round shapes are stacks of concentric 3-pixel rings, each drawn over the one
// before: rings whose radii differ by up to 3 overlap, so a solid of revolution
// has no holes.
#include <cmath>
#include <string>

#include "bmp/BmpFile.h"
#include "generate/Generate.h"
#include "graphics/Graphics.h"
#include "palette/Palette.h"
#include "pc/BesideScreen.h"
#include "pc/Device.h"
#include "pc/ByteFile.h"
#include "pc/GraphicsKernel.h"
#include "pc/Random.h"
#include "shared/Console.h"
#include "shared/Globals.h"

constexpr int ThickLine = 3;
constexpr int OptionsTextSize = 2;
constexpr int OptionsColor = 100;
constexpr int OptionsSpacing = 30;  // rows between the option lines
constexpr int RingCount = 315;      // t from 0 to 3.14: half a turn, in hundredths
constexpr int PyramidTop = 30;
constexpr int WaveHeight = 16;
constexpr double WaveLength = 64;  // pixels per radian of the bumps
constexpr int ColumnCount = 90;
constexpr int ColumnRadiusRange = 50;
constexpr int MessageLength = 255;
constexpr int MessageColor = 10;
constexpr int MessageSizeDivisor = 64;  // the message's dots grow with the screen's width
constexpr int SavedTextColor = 12;
constexpr int SavedTextY = 20;
constexpr int SavedTextSize = 1;
constexpr int MarkRange = 256;  // the climbing marks run through every index

// Rounded to the nearest integer, a half to the even neighbour.
static int Nearest(double value) { return static_cast<int>(std::nearbyint(value)); }

static int CentreX() { return GkMaxX() / 2; }
static int CentreY() { return GkMaxY() / 2; }

// A tube around the centre: rings from radius 3a in to a, their heights rising
// to about a / 3 at radius 2a and falling back to 0, a semicircular section.
static void DrawTorus() {
  const int a = GkMaxY() / 7;
  for (int i = 0; i < RingCount; ++i) {
    const double t = i / 100.0;
    GkSetColor(Nearest(a * std::sin(t) / 3));
    GkCircle(CentreX(), CentreY(), Nearest(2 * a + a * std::cos(t)));
    PcFramePoint();
  }
}

// A dome standing 10 above the background: the rim at height 10, the rings
// shrinking to radius 0 as they climb to about r / 10 + 10.
static void DrawSphere() {
  const double r = GkMaxY() * 0.45;
  for (int i = 0; i < RingCount; ++i) {
    const double t = i / 200.0;
    GkSetColor(Nearest(r * std::sin(t) / 10 + 10));
    GkCircle(CentreX(), CentreY(), Nearest(r * std::cos(t)));
    PcFramePoint();
  }
}

// Nested squares, the outermost first at height 0 (as the background), the single
// centre point at 30.
static void DrawPyramid() {
  const int h = GkMaxY() / 2;
  for (int i = h; i >= 0; --i) {
    GkSetColor(PyramidTop - (PyramidTop * i) / h);
    GkRectangle(CentreX() - i, CentreY() - i, CentreX() + i, CentreY() + i);
  }
}

// A grid of bumps about 64 pi pixels apart, height 0 along the top row.
static void DrawWaves() {
  for (int x = 0; x <= GkMaxX(); ++x) {
    const double across = std::cos(x / WaveLength);
    for (int y = 0; y <= GkMaxY(); ++y) {
      const double bump = across * std::sin(y / WaveLength);
      GkPutPixel(x, y, static_cast<uint8_t>(Nearest(WaveHeight * bump * bump)));
    }
    PcFramePoint();
  }
}

// Discs at random places, each higher than the one before, so the later ones
// stand on top where they overlap. The three numbers of a disc are drawn in the
// order radius, x, y; a centre never lies on the last column or row.
static void DrawColumns() {
  for (int i = 1; i <= ColumnCount; ++i) {
    const int radius = Random(ColumnRadiusRange);
    const int x = Random(GkMaxX());
    const int y = Random(GkMaxY());
    const int color = Nearest(i / 3.0);
    GkSetColor(color);
    GkSetFillStyleSolid(color);
    GkFillEllipse(x, y, radius, radius);
  }
}

// A typed text in large letters at the centre; one wider than the screen is cut
// off at its edges, never wrapped or shortened.
static void DrawMessage() {
  GkSetTextJustify(CenterTextHorizontal, CenterTextVertical);
  GkSetColor(OptionsColor);
  GkOutTextXY(CentreX(), CentreY(), "Write a short (7- let) Message");
  PcSetHint("type the message and press Enter; Enter alone: VELTOR");
  std::string text = ReadLine(MessageLength);
  PcSetHint("");
  if (text.empty()) text = "VELTOR";
  GkClearDevice();
  GkSetColor(MessageColor);
  GkSetTextStyle(GkMaxX() / MessageSizeDivisor);
  GkOutTextXY(CentreX(), CentreY(), text);
}

static void DrawOptions() {
  static const char* const Lines[] = {"Options",  "(T)orus",   "(S)phere", "(P)yramid",
                                      "(W)aves", "(C)olumns", "(M)essage"};
  GkSetTextStyle(OptionsTextSize);
  GkSetColor(OptionsColor);
  int y = 0;
  for (const char* line : Lines) {
    GkOutTextXY(0, y, line);
    y += OptionsSpacing;
  }
}

void DrawStandardShape() {
  GkSetLineThickness(ThickLine);
  DrawOptions();
  // The keys stand beside the screen too: the options drawn in symbols cannot be read.
  PcSetHint("T torus  S sphere  P pyramid  W waves  C columns  M message  other key: a flat map");
  PcSetKeys("T Torus\nS Sphere\nP Pyramid\nW Waves\nC Columns\nM Message\nEnter flat map");
  const uint8_t key = ReadKey();
  PcSetHint("");
  GkClearDevice();
  // Any other key leaves the screen blank: a flat map.
  switch (UpCase(key)) {
    case 'T': DrawTorus(); break;
    case 'S': DrawSphere(); break;
    case 'P': DrawPyramid(); break;
    case 'W': DrawWaves(); break;
    case 'C': DrawColumns(); break;
    case 'M': DrawMessage(); break;
  }
}

static void SetDepthMapHeader() {
  SetHeaderDefaults();
  SetImageSize(GkMaxX() + 1, GkMaxY() + 1);
}

// The screen into the file bottom row first, as BMP stores rows. Each row's mark
// at the left edge is drawn after the row is saved, so it never reaches the file:
// a strip of colours climbs the screen as the rows go out.
static void SaveScreen(ByteFile& file) {
  const int width = ImageHeader.Info.biWidth;
  for (int y = GkMaxY(); y >= 0; --y) {
    for (int x = 0; x < width; ++x) RowBuffer[x] = GkGetPixel(x, y);
    WritePixelRow(file, width);
    GkPutPixel(0, y, static_cast<uint8_t>(y % MarkRange));
    PcFramePoint();
  }
}

static void ShowSaved() {
  GkSetColor(SavedTextColor);
  GkSetTextStyle(SavedTextSize);
  GkSetTextJustify(CenterTextHorizontal, CenterTextVertical);
  GkOutTextXY(CentreX(), SavedTextY, "File saved as VELTOR.BMP");
}

void GenerateDepthMap() {
  OpenGraphics();
  ByteFile file = ByteFile::Create(DepthMapName);
  SetDepthMapHeader();
  WriteBitmapHeaders(file, ImageHeader);
  file.Seek(ImageHeader.File.bfOffBits);
  DrawStandardShape();
  SaveScreen(file);
  RandomizePalette(WildDegree);  // the shape changes colour on the screen as it gets its palette
  NameWorkingPalette((std::string(DepthMapName) + "'s random palette").c_str());
  WritePaletteBlock(file, PaletteEntryCount(ImageHeader));
  file.Close();
  PcSetHint(WrittenHint(DepthMapName, true));
  ShowSaved();
  Beep();
  ReadKey();
  CloseGraphics();
}
