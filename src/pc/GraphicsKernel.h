// The 256-colour graphics screen the program draws on: seven modes, a framebuffer
// of palette indexes, 256 palette registers and the drawing operations the program
// uses. Everything drawn outside the screen is dropped; no operation writes
// anywhere but inside the open mode's picture.
#pragma once
#include <cstdint>
#include <string_view>

struct GraphicsMode {
  int Width;
  int Height;
};

constexpr int GraphicsModeCount = 7;
constexpr GraphicsMode GraphicsModes[GraphicsModeCount] = {
    {320, 200}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}, {640, 350}, {1280, 1024}};
constexpr int GraphicsMaxWidth = 1280;
constexpr int GraphicsMaxHeight = 1024;
constexpr int GraphicsAspect = 10000;  // square pixels in every mode

constexpr int GraphicsDetect = 0;  // driver number that asks the driver's detection routine for the mode

enum TextHorizontal { LeftText = 0, CenterTextHorizontal = 1 };
enum TextVertical { TopText = 2, CenterTextVertical = 1 };

using DetectRoutine = int16_t (*)();

struct GraphicsKernelState {
  bool Open;
  int Mode;
  int Width, Height;
  uint8_t Pixels[GraphicsMaxWidth * GraphicsMaxHeight];  // row-major, Width per row
  uint8_t Palette[256][3];                               // red, green, blue, 0..255
  uint8_t DrawColor;
  uint8_t FillColor;
  int LineThickness;   // 1 or 3
  int TextSize;        // each font dot is TextSize x TextSize pixels
  int TextHorizontalJustify;
  int TextVerticalJustify;
  int CurrentX, CurrentY;
  uint64_t Generation;  // bumped by every visible change, so front ends present only when needed
};

extern GraphicsKernelState Graphics;

// Driver and mode switching.
int GkInstallUserDriver(std::string_view name, DetectRoutine detect);  // returns the driver number
void GkInitGraph(int16_t& driver, int16_t& mode);  // asks the detection routine when driver is 0
void GkCloseGraph();
void GkReset();  // closed, no driver installed (tests)

// The default palette every opening starts with: the 16 standard colours, a 6x6x6
// colour cube, then a grey ramp.
void GkDefaultPalette(uint8_t palette[256][3]);

int GkMaxX();
int GkMaxY();

inline void GkPutPixel(int x, int y, uint8_t color) {
  if (static_cast<unsigned>(x) < static_cast<unsigned>(Graphics.Width) &&
      static_cast<unsigned>(y) < static_cast<unsigned>(Graphics.Height)) {
    Graphics.Pixels[y * Graphics.Width + x] = color;
    ++Graphics.Generation;
  }
}
// Set pixel for x = 0..count-1 on row y at once: colors[x] at (x, y).
void GkPutPixelRow(int y, const uint8_t* colors, int count);
uint8_t GkGetPixel(int x, int y);  // 0 outside the screen
void GkSetRgbPalette(int index, int red, int green, int blue);
void GkClearDevice();
void GkSetColor(int color);
void GkSetFillStyleSolid(int color);
void GkSetLineThickness(int thickness);  // 1 or 3
void GkSetTextStyle(int size);           // 8 x 8 font, horizontal
void GkSetTextJustify(int horizontal, int vertical);
void GkOutTextXY(int x, int y, std::string_view text);
void GkCircle(int x, int y, int radius);
void GkFillEllipse(int x, int y, int xRadius, int yRadius);
void GkRectangle(int left, int top, int right, int bottom);
void GkBar(int left, int top, int right, int bottom);
void GkPieSlice(int x, int y, int startAngle, int endAngle, int radius);

// The 8 x 8 font: row r of character c, bit 7 the leftmost dot.
uint8_t FontRow(uint8_t c, int row);
