/*
 * Keeps the one Graphics state that opening, pixel access and drawing settings share. GkInitGraph
 * chooses a mode, sizes and resets the picture, and only then reports it through
 * PcGraphicsChanged. Changes to pixels or palette raise Generation; colour, line and text settings
 * do not, as they affect only later drawing. A detect routine must be installed before GkInitGraph
 * to have any effect.
 */
#include "pc/GraphicsKernel.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pc/Device.h"

GraphicsKernelState Graphics;

static std::string DriverName;
static DetectRoutine Detect = nullptr;
constexpr int UserDriverNumber = 10;

int GkInstallUserDriver(std::string_view name, DetectRoutine detect) {
  DriverName = name;
  Detect = detect;
  return UserDriverNumber;
}

// Pixels and PixelsUsed are left alone, so the next opening still clears whatever was drawn
// before.
void GkReset() {
  DriverName.clear();
  Detect = nullptr;
  Graphics.Open = false;
  Graphics.Mode = 0;
  Graphics.Width = Graphics.Height = 0;
}

void GkDefaultPalette(uint8_t palette[256][3]) {
  static const uint8_t Standard[16][3] = {
      {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},  {170, 0, 0},     {170, 0, 170},
      {170, 85, 0},    {170, 170, 170}, {85, 85, 85},    {85, 85, 255},  {85, 255, 85},   {85, 255, 255},
      {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};
  std::memcpy(palette, Standard, sizeof Standard);
  static const uint8_t Levels[6] = {0, 51, 102, 153, 204, 255};
  int index = 16;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b, ++index)
        palette[index][0] = Levels[r], palette[index][1] = Levels[g], palette[index][2] = Levels[b];
  for (int i = 0; index < 256; ++i, ++index) {
    // The colour cube ends at index 231, so i runs from 0 to 23 and grey from 8 to 238, within a
    // byte.
    auto grey = static_cast<uint8_t>(8 + i * 10);
    palette[index][0] = palette[index][1] = palette[index][2] = grey;
  }
}

// How much of Pixels, from its start, any opening so far has had to draw in. Past
// it the memory is as the program started, zero (nothing draws outside the open
// picture), so an opening clears no more than this and the first one nothing:
// clearing memory never touched would cost a page fault a page.
static size_t PixelsUsed = 0;

static void ResetDrawingState() {
  // Width and Height must already hold the new mode. Opening 320 x 200 after 640 x 480 clears
  // 64000 bytes and leaves PixelsUsed at 307200.
  const size_t area = static_cast<size_t>(Graphics.Width) * Graphics.Height;
  std::memset(Graphics.Pixels, 0, std::min(area, PixelsUsed));
  PixelsUsed = std::max(area, PixelsUsed);
  GkDefaultPalette(Graphics.Palette);
  Graphics.DrawColor = 255;
  Graphics.FillColor = 255;
  Graphics.LineThickness = 1;
  Graphics.TextSize = 1;
  Graphics.TextHorizontalJustify = LeftText;
  Graphics.TextVerticalJustify = TopText;
  Graphics.CurrentX = Graphics.CurrentY = 0;
  ++Graphics.Generation;
}

void GkInitGraph(int16_t& driver, int16_t& mode) {
  if (driver == GraphicsDetect && Detect) {
    mode = Detect();
    driver = UserDriverNumber;
  }
  // Checks the caller's mode and Detect's answer alike, before either indexes GraphicsModes.
  if (mode < 0 || mode >= GraphicsModeCount) mode = 0;
  Graphics.Mode = mode;
  Graphics.Width = GraphicsModes[mode].Width;
  Graphics.Height = GraphicsModes[mode].Height;
  ResetDrawingState();
  Graphics.Open = true;
  PcGraphicsChanged(true);
}

void GkCloseGraph() {
  // A repeated close does nothing, so PcGraphicsChanged(false) is not sent twice for one opening.
  if (!Graphics.Open) return;
  Graphics.Open = false;
  ++Graphics.Generation;
  PcGraphicsChanged(false);
}

// The size outlives GkCloseGraph; after GkReset it is 0 and both limits are -1.
int GkMaxX() { return Graphics.Width - 1; }
int GkMaxY() { return Graphics.Height - 1; }

void GkPutPixelRow(int y, const uint8_t* colors, int count) {
  if (y < 0 || y >= Graphics.Height || count <= 0) return;
  // A row longer than the screen is cut at the right edge, else it would spill into the next row.
  std::memcpy(Graphics.Pixels + y * Graphics.Width, colors, static_cast<size_t>(std::min(count, Graphics.Width)));
  ++Graphics.Generation;
}

uint8_t GkGetPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= Graphics.Width || y >= Graphics.Height) return 0;
  return Graphics.Pixels[y * Graphics.Width + x];
}

void GkSetRgbPalette(int index, int red, int green, int blue) {
  if (index < 0 || index > 255) return;
  Graphics.Palette[index][0] = static_cast<uint8_t>(red);
  Graphics.Palette[index][1] = static_cast<uint8_t>(green);
  Graphics.Palette[index][2] = static_cast<uint8_t>(blue);
  ++Graphics.Generation;
}

void GkClearDevice() {
  std::memset(Graphics.Pixels, 0, static_cast<size_t>(Graphics.Width) * Graphics.Height);
  Graphics.CurrentX = Graphics.CurrentY = 0;
  ++Graphics.Generation;
}

// Only the low byte is kept, so 256 becomes 0.
void GkSetColor(int color) { Graphics.DrawColor = static_cast<uint8_t>(color); }
void GkSetFillStyleSolid(int color) { Graphics.FillColor = static_cast<uint8_t>(color); }
void GkSetLineThickness(int thickness) { Graphics.LineThickness = thickness == 3 ? 3 : 1; }
void GkSetTextStyle(int size) { Graphics.TextSize = size < 1 ? 1 : size; }
void GkSetTextJustify(int horizontal, int vertical) {
  Graphics.TextHorizontalJustify = horizontal;
  Graphics.TextVerticalJustify = vertical;
}
