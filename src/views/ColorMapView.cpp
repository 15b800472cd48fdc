// Two ways of looking at the colour map named in the settings: a 16 x 16 grid of
// swatches on the graphics screen, or a listing on the text screen. Both leave
// the entries they read in WorkingPalette, so the next file written takes them.
#include <optional>
#include <string>

#include "shared/Console.h"
#include "shared/Globals.h"
#include "graphics/Graphics.h"
#include "palette/ColorMapFile.h"
#include "palette/Palette.h"
#include "pc/GraphicsKernel.h"
#include "pc/TextScreen.h"
#include "views/Views.h"

constexpr int GridCells = 16;     // cells per row and per column of the grid
constexpr int LabelStep = 8;      // one 8 x 8 text line below the other
constexpr int LabelOffset = 127;  // a label's colour index lies this far on from its swatch's
constexpr int PaletteSize = 256;

// Index, red, green and blue of entry k, one below the other from the cell's top-left.
// The labels show WorkingPalette, which for entries the map did not reach may
// differ from what the swatch shows.
static void DrawLabels(int k, int x, int y) {
  const RgbEntry& entry = WorkingPalette[k];
  GkSetColor((k + LabelOffset) % PaletteSize);
  GkOutTextXY(x, y, std::to_string(k));
  GkOutTextXY(x, y + LabelStep, "R" + std::to_string(entry.Red));
  GkOutTextXY(x, y + 2 * LabelStep, "G" + std::to_string(entry.Green));
  GkOutTextXY(x, y + 3 * LabelStep, "B" + std::to_string(entry.Blue));
}

// Column by column, top to bottom: each bar covers the shared edge and the label
// lines of the cell drawn before it that reach below its top.
static void DrawGrid(int cellWidth, int cellHeight) {
  for (int i = 0; i < GridCells; ++i) {
    for (int j = 0; j < GridCells; ++j) {
      int k = GridCells * j + i;
      GkSetFillStyleSolid(k);
      GkBar(i * cellWidth, j * cellHeight, (i + 1) * cellWidth, (j + 1) * cellHeight);
      if (Settings.VideoMode > 0) DrawLabels(k, i * cellWidth, j * cellHeight);
    }
  }
}

void ShowColorMap() {
  OpenGraphics();
  int maxX = GkMaxX(), maxY = GkMaxY();
  GkSetTextJustify(CenterTextHorizontal, CenterTextVertical);
  GkOutTextXY(maxX / 2, maxY / 2, "Getting the Palette");
  GkSetTextJustify(LeftText, TopText);
  ApplyColorMap();
  DrawGrid((maxX + 1) / GridCells, (maxY + 1) / GridCells);
  ReadKey();
  CloseGraphics();
}

void ListColorMap() {
  RgbEntry entries[PaletteSize];
  bool read[PaletteSize];
  if (const std::optional<ReadFailure> failure = ReadColorMapFile(entries, read)) StopWith(*failure);
  for (int k = 0; k < PaletteSize; ++k) {
    if (!read[k]) continue;
    const RgbEntry& e = entries[k];
    SetPaletteEntry(k, e.Red, e.Green, e.Blue);  // the display is not touched
    TsWrite("Col:"), WriteNumber(k);
    TsWrite(" R:"), WriteNumber(e.Red);
    TsWrite(" G:"), WriteNumber(e.Green);
    TsWrite(" B:"), WriteNumber(e.Blue);
    TsWriteLn();
  }
  NameWorkingPalette((std::string("colour map ") + Settings.ColorMapName).c_str());
  ReadKey();
}
