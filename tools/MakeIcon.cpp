// Makes veltor's desktop icon, veltor.xpm: the depth-map generator's torus, drawn
// on the 320 x 200 screen as the program draws it, seen from above in 64 x 64
// pixels, lit by height, with the two dots that a stereogram carries above it
// to help the eyes meet.
//
//   veltor-icon FILE.xpm
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "frontends/headless/Headless.h"
#include "generate/Generate.h"
#include "graphics/Graphics.h"
#include "pc/GraphicsKernel.h"
#include "pc/RunError.h"

constexpr int IconSide = 64;
constexpr int CellSide = 4;  // screen pixels to an icon pixel, the highest of them kept
constexpr int Shades = 10;   // the ground, then the torus from its foot to its crest
constexpr char ShadeCodes[] = ".abcdefghi";
constexpr char DotCode = '#';
constexpr int DotY = 5, DotRadius = 2, DotSpacing = 16;

// The highest height under one icon pixel, the view centred on the screen's centre.
static int HeightAt(int x, int y) {
  const int left = GkMaxX() / 2 - IconSide * CellSide / 2 + x * CellSide;
  const int top = GkMaxY() / 2 - IconSide * CellSide / 2 + y * CellSide;
  int height = 0;
  for (int dy = 0; dy < CellSide; ++dy)
    for (int dx = 0; dx < CellSide; ++dx) height = std::max<int>(height, GkGetPixel(left + dx, top + dy));
  return height;
}

static bool OnDot(int x, int y) {
  for (int centre : {IconSide / 2 - DotSpacing / 2, IconSide / 2 + DotSpacing / 2})
    if ((x - centre) * (x - centre) + (y - DotY) * (y - DotY) <= DotRadius * DotRadius) return true;
  return false;
}

// Night blue on the ground, rising through blue to warm yellow at the crest.
static std::string ShadeColor(int shade) {
  const double t = shade / double(Shades - 1);
  auto channel = [&](double ground, double crest) { return static_cast<int>(std::lround(ground + (crest - ground) * t)); };
  char color[8];
  std::snprintf(color, sizeof color, "#%02x%02x%02x", channel(16, 255), channel(32, 224), channel(74, 128));
  return color;
}

static bool WriteIcon(const char* name) {
  std::FILE* file = std::fopen(name, "w");
  if (!file) return false;
  int top = 1;
  for (int y = 0; y < IconSide; ++y)
    for (int x = 0; x < IconSide; ++x) top = std::max(top, HeightAt(x, y));
  std::fprintf(file, "/* XPM */\nstatic const char *veltor[] = {\n\"%d %d %d 1\",\n", IconSide, IconSide, Shades + 1);
  for (int shade = 0; shade < Shades; ++shade) std::fprintf(file, "\"%c c %s\",\n", ShadeCodes[shade], ShadeColor(shade).c_str());
  std::fprintf(file, "\"%c c #ffffff\",\n", DotCode);
  for (int y = 0; y < IconSide; ++y) {
    std::string row;
    for (int x = 0; x < IconSide; ++x)
      row += OnDot(x, y) ? DotCode : ShadeCodes[HeightAt(x, y) * (Shades - 1) / top];
    std::fprintf(file, "\"%s\"%s\n", row.c_str(), y + 1 < IconSide ? "," : "");
  }
  std::fprintf(file, "};\n");
  return std::fclose(file) == 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veltor-icon FILE.xpm\n");
    return 2;
  }
  try {
    HeadlessStart("0\rT");  // the 320 x 200 mode, then the torus
    OpenGraphics();
    DrawStandardShape();
  } catch (const ProgramStop& stop) {
    std::fprintf(stderr, "%s\n", stop.Message.c_str());
    return 1;
  }
  if (!WriteIcon(argv[1])) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
