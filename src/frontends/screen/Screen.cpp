// The PC's two screens as pixels: the text screen through our font, the graphics
// screen through its 256 palette registers.
#include <algorithm>
#include <array>

#include "frontends/screen/Screen.h"

static uint32_t Argb(const uint8_t rgb[3]) {
  return 0xff000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
}

static uint32_t InOrder(uint32_t argb, PixelOrder order) {
  if (order == PixelOrder::Argb) return argb;
  return (argb & 0xff00ff00u) | (argb & 0xffu) << 16 | (argb >> 16 & 0xffu);
}

// The 16 text colours are the first 16 of the graphics screen's default palette.
uint32_t TextColorArgb(int pcColor) {
  static const auto Colors = [] {
    uint8_t palette[256][3];
    GkDefaultPalette(palette);
    std::array<uint32_t, 16> colors{};
    for (int i = 0; i < 16; ++i) colors[i] = Argb(palette[i]);
    return colors;
  }();
  return Colors[pcColor & 15];
}

static void DrawCell(const TextCell& cell, uint32_t* topLeft, int pitch, PixelOrder order) {
  const uint32_t ink = InOrder(TextColorArgb(cell.Color), order), paper = InOrder(TextColorArgb(0), order);
  for (int dotRow = 0; dotRow < 8; ++dotRow) {
    const uint8_t dots = FontRow(cell.Char, dotRow);
    uint32_t* line = topLeft + 2 * dotRow * pitch;
    for (int x = 0; x < CellWidth; ++x) line[x] = dots & (0x80 >> x) ? ink : paper;
    std::copy(line, line + CellWidth, line + pitch);  // each dot row is shown twice
  }
}

void DrawTextRows(const TextScreenState& screen, bool cursorShown, int first, int count, uint32_t* pixels, int pitch,
                  PixelOrder order) {
  for (int row = first; row < first + count; ++row)
    for (int column = 0; column < TextColumns; ++column)
      DrawCell(screen.Cells[row][column], pixels + (row - first) * CellHeight * pitch + column * CellWidth, pitch, order);
  const int row = screen.CursorRow - 1, column = screen.CursorColumn - 1;
  if (!cursorShown || row < first || row >= first + count) return;
  const uint32_t ink = InOrder(TextColorArgb(screen.Cells[row][column].Color), order);
  for (int line = CursorTopLine; line < CellHeight; ++line)
    std::fill_n(pixels + ((row - first) * CellHeight + line) * pitch + column * CellWidth, CellWidth, ink);
}

void DrawTextScreen(const TextScreenState& screen, bool cursorShown, uint32_t* pixels, int pitch, PixelOrder order) {
  DrawTextRows(screen, cursorShown, 0, TextRows, pixels, pitch, order);
}

void DrawTextLine(std::string_view text, int columns, uint32_t* pixels, int pitch, PixelOrder order) {
  for (int column = 0; column < columns; ++column) {
    const uint8_t c = column < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[column]) : ' ';
    DrawCell(TextCell{c, TextLineColor}, pixels + column * CellWidth, pitch, order);
  }
}

void DrawGraphicsRows(const GraphicsKernelState& graphics, int first, int count, uint32_t* pixels, int pitch,
                      PixelOrder order) {
  uint32_t colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = InOrder(Argb(graphics.Palette[i]), order);
  const uint8_t* indexes = graphics.Pixels + static_cast<size_t>(first) * graphics.Width;
  for (int y = 0; y < count; ++y, pixels += pitch, indexes += graphics.Width)
    for (int x = 0; x < graphics.Width; ++x) pixels[x] = colors[indexes[x]];
}

void DrawGraphicsScreen(const GraphicsKernelState& graphics, uint32_t* pixels, int pitch, PixelOrder order) {
  DrawGraphicsRows(graphics, 0, graphics.Height, pixels, pitch, order);
}

ScreenPlace FitScreen(int outputWidth, int outputHeight, int screenWidth, int screenHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return ScreenPlace{0, 0, 0, 0};  // a minimised window
  int width = screenWidth, height = screenHeight;
  const int factor = std::min(outputWidth / screenWidth, outputHeight / screenHeight);
  if (factor >= 1) {
    width *= factor, height *= factor;
  } else {
    // Smaller by a whole divisor: every pixel kept stays one pixel, evenly spaced.
    const int divisor = std::max((screenWidth + outputWidth - 1) / outputWidth,
                                 (screenHeight + outputHeight - 1) / outputHeight);
    width /= divisor, height /= divisor;
  }
  return ScreenPlace{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}
