// The standard pattern tile and the random colour map. Neither beeps nor waits
// for a key: each leaves graphics as soon as its file is complete.
#include <cstdio>
#include <string>

#include "bmp/BmpFile.h"
#include "generate/Generate.h"
#include "graphics/Graphics.h"
#include "palette/Palette.h"
#include "pc/BesideScreen.h"
#include "pc/ByteFile.h"
#include "pc/GraphicsKernel.h"
#include "pc/Random.h"
#include "shared/Globals.h"

constexpr int TileSize = 100;         // 100 is a multiple of 4: rows carry no pad bytes
constexpr int TileMiddle = 50;        // the undisturbed row, and the ramp's value at x = 0
constexpr int TileRampBase = 1024;    // keeps every value positive before the remainder
constexpr int TileSteps = 5;          // the disturbance is -2d .. 2d in steps of d
constexpr uint16_t SmoothDegree = 1;  // each entry one small step from the one before
constexpr int PaletteSize = 256;

// One pixel of the tile: a ramp falling one index per column, pushed up or down
// at random by a multiple of the row's distance from the middle row, so the
// texture is calm in the middle and wild towards the top and bottom edges. The
// value lies in 875..1174, so the remainder is the ordinary one.
static uint8_t TilePixel(int x, int y) {
  const int r = Random(TileSteps);
  const int v = (TileMiddle - x) + TileRampBase + (r - TileSteps / 2) * (TileMiddle - y);
  return static_cast<uint8_t>(v % 256);
}

static void SetTileHeader() {
  SetHeaderDefaults();
  SetImageSize(TileSize, TileSize);  // 11,078 bytes, 10,000 of them pixels
}

// Bottom row first, as BMP stores rows; each pixel is shown upright from the
// middle of the screen down as soon as it is made.
static void WriteTileRows(ByteFile& file) {
  const int top = GkMaxY() / 2;
  for (int y = TileSize - 1; y >= 0; --y) {
    for (int x = 0; x < TileSize; ++x) {
      RowBuffer[x] = TilePixel(x, y);
      GkPutPixel(x, top + y, RowBuffer[x]);
    }
    WritePixelRow(file, TileSize);
  }
}

void GeneratePattern() {
  OpenGraphics();
  GkOutTextXY(0, 0, "Generating Pattern File PTVELTOR.BMP");
  ByteFile file = ByteFile::Create(PatternFileName);
  SetTileHeader();
  WriteBitmapHeaders(file, ImageHeader);
  file.Seek(ImageHeader.File.bfOffBits);
  WriteTileRows(file);
  RandomizePalette(WildDegree);
  NameWorkingPalette((std::string(PatternFileName) + "'s random palette").c_str());
  WritePaletteBlock(file, PaletteEntryCount(ImageHeader));
  file.Close();
  CloseGraphics();
  PcSetHint(WrittenHint(PatternFileName, true));
}

// One line of the colour-map text format: "R G B" and CR LF.
static void WriteColorLine(ByteFile& file, const RgbEntry& entry) {
  char line[16];  // "255 255 255\r\n" is 13 bytes
  const int length = std::snprintf(line, sizeof line, "%u %u %u\r\n", unsigned{entry.Red},
                                   unsigned{entry.Green}, unsigned{entry.Blue});
  file.Write(line, static_cast<size_t>(length));
}

void GenerateColorMap() {
  OpenGraphics();
  ByteFile file = ByteFile::Create(ColorMapFileName);
  RandomizePalette(SmoothDegree);
  NameWorkingPalette((std::string(ColorMapFileName) + "'s random palette").c_str());
  for (int index = 0; index < PaletteSize; ++index) WriteColorLine(file, WorkingPalette[index]);
  file.Close();
  CloseGraphics();
  PcSetHint(WrittenHint(ColorMapFileName, false));
}
