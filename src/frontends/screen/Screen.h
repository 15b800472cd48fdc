// The PC's two screens as pixels, for every front end that shows pixels: the text
// screen through our font, the graphics screen through its 256 palette registers.
// Nothing here knows a device.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/GraphicsKernel.h"
#include "pc/TextScreen.h"

// The text screen in pixels: each 8 x 8 glyph drawn in an 8 x 16 cell, every dot row twice.
constexpr int CellWidth = 8;
constexpr int CellHeight = 16;
constexpr int TextPixelWidth = TextColumns * CellWidth;
constexpr int TextPixelHeight = TextRows * CellHeight;
constexpr int CursorTopLine = 14;  // the cursor is the cell's two bottom lines, as on a VGA

// The screens as 32-bit pixels, pitch counted in pixels: ARGB words, or ABGR words,
// which are the bytes red, green, blue, alpha that a canvas takes.
enum class PixelOrder { Argb, Abgr };
uint32_t TextColorArgb(int pcColor);  // one of the 16 text colours
void DrawTextScreen(const TextScreenState& screen, bool cursorShown, uint32_t* pixels, int pitch,
                    PixelOrder order = PixelOrder::Argb);
// Text rows first..first+count-1 only (the cursor too, when it stands in them),
// the first of them at pixels.
void DrawTextRows(const TextScreenState& screen, bool cursorShown, int first, int count, uint32_t* pixels, int pitch,
                  PixelOrder order = PixelOrder::Argb);
// The cells of rows firstRow.. and columns firstColumn.. only, the top left one at
// pixels, each pixel of them a square of factor x factor.
void DrawTextCells(const TextScreenState& screen, bool cursorShown, int firstRow, int rows, int firstColumn, int columns,
                   uint32_t* pixels, int pitch, int factor, PixelOrder order = PixelOrder::Argb);
void DrawGraphicsScreen(const GraphicsKernelState& graphics, uint32_t* pixels, int pitch,
                        PixelOrder order = PixelOrder::Argb);
// Rows first..first+count-1 of the graphics screen only, the first of them at pixels.
void DrawGraphicsRows(const GraphicsKernelState& graphics, int first, int count, uint32_t* pixels, int pitch,
                      PixelOrder order = PixelOrder::Argb);

// The block of width x rows pixels at the top left of pixels, made factor times as
// large where it stands: each pixel becomes a square of factor x factor. The area
// it grows into (pitch at least width x factor) may hold anything before.
void EnlargeInPlace(uint32_t* pixels, int pitch, int width, int rows, int factor);

// A line of text beside the PC's screens (a status line): 'columns' cells of the
// text font, light grey on black, the text (code page 437) cut at the last cell.
constexpr int TextLineColor = 7;
void DrawTextLine(std::string_view text, int columns, uint32_t* pixels, int pitch,
                  PixelOrder order = PixelOrder::Argb);

struct ScreenPlace {
  int X, Y, Width, Height;
  bool operator==(const ScreenPlace&) const = default;
};
// Where a screen of screenWidth x screenHeight stands in an output of outputWidth x
// outputHeight: scaled by the largest whole factor that fits, centred. A screen
// larger than the output is shrunk by the smallest whole divisor that fits.
ScreenPlace FitScreen(int outputWidth, int outputHeight, int screenWidth, int screenHeight);
