// Makes veltor's icons: the depth-map generator's torus, drawn on the 320 x 200
// screen as the program draws it, seen from above in 64 x 64 pixels, lit by
// height, with the two dots that a stereogram carries above it to help the eyes
// meet. The desktop takes it as XPM; the page's manifest as PNGs of a whole
// multiple of 64 pixels, each icon pixel a square block.
//
//   veltor-icon FILE.xpm
//   veltor-icon FILE.png SIDE
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>  // Debian's libstb-dev
#pragma GCC diagnostic pop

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

struct IconColor {
  int Red, Green, Blue;
};

// Night blue on the ground, rising through blue to warm yellow at the crest.
static IconColor ShadeRgb(int shade) {
  const double t = shade / double(Shades - 1);
  auto channel = [&](double ground, double crest) { return static_cast<int>(std::lround(ground + (crest - ground) * t)); };
  return {channel(16, 255), channel(32, 224), channel(74, 128)};
}

static std::string ShadeColor(int shade) {
  const IconColor rgb = ShadeRgb(shade);
  char color[8];
  std::snprintf(color, sizeof color, "#%02x%02x%02x", rgb.Red, rgb.Green, rgb.Blue);
  return color;
}

// The tallest height in view: the crest takes the last shade.
static int TopHeight() {
  int top = 1;
  for (int y = 0; y < IconSide; ++y)
    for (int x = 0; x < IconSide; ++x) top = std::max(top, HeightAt(x, y));
  return top;
}

static int ShadeAt(int x, int y, int top) { return HeightAt(x, y) * (Shades - 1) / top; }

static bool WriteIcon(const char* name) {
  std::FILE* file = std::fopen(name, "w");
  if (!file) return false;
  const int top = TopHeight();
  std::fprintf(file, "/* XPM */\nstatic const char *veltor[] = {\n\"%d %d %d 1\",\n", IconSide, IconSide, Shades + 1);
  for (int shade = 0; shade < Shades; ++shade) std::fprintf(file, "\"%c c %s\",\n", ShadeCodes[shade], ShadeColor(shade).c_str());
  std::fprintf(file, "\"%c c #ffffff\",\n", DotCode);
  for (int y = 0; y < IconSide; ++y) {
    std::string row;
    for (int x = 0; x < IconSide; ++x)
      row += OnDot(x, y) ? DotCode : ShadeCodes[ShadeAt(x, y, top)];
    std::fprintf(file, "\"%s\"%s\n", row.c_str(), y + 1 < IconSide ? "," : "");
  }
  std::fprintf(file, "};\n");
  return std::fclose(file) == 0;
}

// The same pixels as the XPM, each a block of scale x scale, as RGB.
static bool WritePngIcon(const char* name, int side) {
  const int scale = side / IconSide, top = TopHeight();
  std::vector<unsigned char> rgb(static_cast<size_t>(side) * side * 3);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int iconX = x / scale, iconY = y / scale;
      const IconColor color = OnDot(iconX, iconY) ? IconColor{255, 255, 255} : ShadeRgb(ShadeAt(iconX, iconY, top));
      unsigned char* pixel = &rgb[(static_cast<size_t>(y) * side + x) * 3];
      pixel[0] = static_cast<unsigned char>(color.Red);
      pixel[1] = static_cast<unsigned char>(color.Green);
      pixel[2] = static_cast<unsigned char>(color.Blue);
    }
  return stbi_write_png(name, side, side, 3, rgb.data(), side * 3) != 0;
}

static bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int main(int argc, char** argv) {
  const bool png = argc == 3 && EndsWith(argv[1], ".png");
  const int side = png ? std::atoi(argv[2]) : IconSide;
  if (argc != 2 && !(png && side >= IconSide && side <= 4096 && side % IconSide == 0)) {
    std::fprintf(stderr, "usage: veltor-icon FILE.xpm\n       veltor-icon FILE.png SIDE   (SIDE a multiple of %d)\n", IconSide);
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
  if (!(png ? WritePngIcon(argv[1], side) : WriteIcon(argv[1]))) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
