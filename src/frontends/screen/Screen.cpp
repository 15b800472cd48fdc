// The PC's two screens as pixels: the text screen through our font, the graphics
// screen through its 256 palette registers.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "frontends/screen/Screen.h"

// Packs one palette entry as an opaque pixel: 1, 2, 3 gives 0xff010203.
static uint32_t Argb(const uint8_t rgb[3]) {
  return 0xff000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
}

// Alpha and green keep their places while red and blue change over: 0xff112233 becomes 0xff332211.
static uint32_t InOrder(uint32_t argb, PixelOrder order) {
  if (order == PixelOrder::Argb) return argb;
  return (argb & 0xff00ff00u) | (argb & 0xffu) << 16 | (argb >> 16 & 0xffu);
}

// The 16 text colours are the first 16 of the graphics screen's default palette.
uint32_t TextColorArgb(int pcColor) {
  // Built once, at the first call, from the default palette, so changes to the graphics screen's
  // registers leave the text colours alone.
  static const auto Colors = [] {
    uint8_t palette[256][3];
    GkDefaultPalette(palette);
    std::array<uint32_t, 16> colors{};
    for (int i = 0; i < 16; ++i) colors[i] = Argb(palette[i]);
    return colors;
  }();
  // The mask keeps the index inside the table: colour 17 gives colour 1.
  return Colors[pcColor & 15];
}

// Each byte of a glyph's dot row as eight words, all ones where a dot is, so a
// dot row is drawn as one choice between ink and paper for its eight pixels at once.
static constexpr auto DotMasks = [] {
  std::array<std::array<uint32_t, CellWidth>, 256> masks{};
  for (int dots = 0; dots < 256; ++dots)
    for (int x = 0; x < CellWidth; ++x) masks[dots][x] = dots & (0x80 >> x) ? ~0u : 0u;
  return masks;
}();

// A cell factor times as large as its 8 x 16 pixels, its top left at topLeft. The
// factors the window mostly uses are known when compiled, so each dot row's
// pixels are written in whole words; the others take the general way.
template <int KnownFactor>
static void DrawCell(const TextCell& cell, uint32_t* topLeft, int pitch, int anyFactor, PixelOrder order) {
  const int factor = KnownFactor > 0 ? KnownFactor : anyFactor;
  const uint32_t ink = InOrder(TextColorArgb(cell.Color), order), paper = InOrder(TextColorArgb(0), order);
  const uint32_t change = ink ^ paper;
  const int width = CellWidth * factor, lines = 2 * factor;  // each dot row is shown twice, then enlarged
  for (int dotRow = 0; dotRow < 8; ++dotRow) {
    const auto& mask = DotMasks[FontRow(cell.Char, dotRow)];
    uint32_t* first = topLeft + static_cast<ptrdiff_t>(dotRow) * lines * pitch;
    uint32_t dots[CellWidth];
    for (int x = 0; x < CellWidth; ++x) dots[x] = paper ^ (change & mask[x]);
    for (int x = 0; x < CellWidth; ++x)
      for (int copy = 0; copy < factor; ++copy) first[x * factor + copy] = dots[x];
    for (int line = 1; line < lines; ++line) std::memcpy(first + line * pitch, first, width * sizeof *first);
  }
}

static void DrawCellAt(const TextCell& cell, uint32_t* topLeft, int pitch, int factor, PixelOrder order) {
  switch (factor) {
    case 1: DrawCell<1>(cell, topLeft, pitch, 1, order); break;
    case 2: DrawCell<2>(cell, topLeft, pitch, 2, order); break;
    default: DrawCell<0>(cell, topLeft, pitch, factor, order); break;
  }
}

void DrawTextCells(const TextScreenState& screen, bool cursorShown, int firstRow, int rows, int firstColumn, int columns,
                   uint32_t* pixels, int pitch, int factor, PixelOrder order) {
  const ptrdiff_t rowStep = static_cast<ptrdiff_t>(CellHeight) * factor * pitch, columnStep = CellWidth * factor;
  for (int row = firstRow; row < firstRow + rows; ++row)
    for (int column = firstColumn; column < firstColumn + columns; ++column)
      DrawCellAt(screen.Cells[row][column], pixels + (row - firstRow) * rowStep + (column - firstColumn) * columnStep, pitch,
                 factor, order);
  const int row = screen.CursorRow - 1, column = screen.CursorColumn - 1;
  if (!cursorShown || row < firstRow || row >= firstRow + rows || column < firstColumn || column >= firstColumn + columns)
    return;
  const uint32_t ink = InOrder(TextColorArgb(screen.Cells[row][column].Color), order);
  uint32_t* cell = pixels + (row - firstRow) * rowStep + (column - firstColumn) * columnStep;
  for (int line = CursorTopLine * factor; line < CellHeight * factor; ++line) std::fill_n(cell + line * pitch, columnStep, ink);
}

void DrawTextRows(const TextScreenState& screen, bool cursorShown, int first, int count, uint32_t* pixels, int pitch,
                  PixelOrder order) {
  DrawTextCells(screen, cursorShown, first, count, 0, TextColumns, pixels, pitch, 1, order);
}

void DrawTextScreen(const TextScreenState& screen, bool cursorShown, uint32_t* pixels, int pitch, PixelOrder order) {
  DrawTextRows(screen, cursorShown, 0, TextRows, pixels, pitch, order);
}

void DrawTextLine(std::string_view text, int columns, uint32_t* pixels, int pitch, PixelOrder order) {
  for (int column = 0; column < columns; ++column) {
    const uint8_t c = column < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[column]) : ' ';
    DrawCell<1>(TextCell{c, TextLineColor}, pixels + column * CellWidth, pitch, 1, order);
  }
}

void DrawGraphicsRows(const GraphicsKernelState& graphics, int first, int count, uint32_t* pixels, int pitch,
                      PixelOrder order) {
  uint32_t colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = InOrder(Argb(graphics.Palette[i]), order);
  // The width held apart: a pixel written could otherwise be the screen's width, read again each time.
  const int width = graphics.Width;
  const uint8_t* indexes = graphics.Pixels + static_cast<size_t>(first) * width;
  for (int y = 0; y < count; ++y, pixels += pitch, indexes += width) {
#pragma GCC unroll 8
    for (int x = 0; x < width; ++x) pixels[x] = colors[indexes[x]];
  }
}

void DrawGraphicsScreen(const GraphicsKernelState& graphics, uint32_t* pixels, int pitch, PixelOrder order) {
  DrawGraphicsRows(graphics, 0, graphics.Height, pixels, pitch, order);
}

// Bottom row first and each row from its right end: every pixel is read before
// the squares of the pixels after it can reach it.
void EnlargeInPlace(uint32_t* pixels, int pitch, int width, int rows, int factor) {
  if (factor <= 1) return;
  const size_t line = static_cast<size_t>(width) * factor;
  for (int y = rows - 1; y >= 0; --y) {
    const uint32_t* from = pixels + static_cast<ptrdiff_t>(y) * pitch;
    uint32_t* to = pixels + static_cast<ptrdiff_t>(y) * factor * pitch;
    if (factor == 2) {  // the text screen's usual factor, in a loop of its own
#pragma GCC unroll 8
      for (int x = width - 1; x >= 0; --x) to[2 * x] = to[2 * x + 1] = from[x];
    } else {
      for (int x = width - 1; x >= 0; --x) std::fill_n(to + x * factor, factor, from[x]);
    }
    for (int copy = 1; copy < factor; ++copy) std::copy_n(to, line, to + copy * pitch);
  }
}

ScreenPlace FitScreen(int outputWidth, int outputHeight, int screenWidth, int screenHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return ScreenPlace{0, 0, 0, 0};  // a minimised window
  int width = screenWidth, height = screenHeight;
  // Whole division gives 0 when either side does not fit. A 640x400 screen in 1920x1080 gets
  // min(3, 2) = 2: 1280x800 at 320,140.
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
