// The scripted program's text screen with its colours: runs the program in the
// current folder on the keys given, then prints, for each of the 25 rows, each
// cell's ink as RRGGBB ('-' for a cell whose glyph has no dot), one word a cell,
// as read-window-screen prints what it reads.
//
//   scripted-colors KEYS
#include <cstdio>

#include "app/Program.h"
#include "frontends/headless/Headless.h"
#include "frontends/screen/Screen.h"
#include "pc/GraphicsKernel.h"
#include "pc/TextScreen.h"

static bool HasDots(uint8_t glyph) {
  for (int row = 0; row < 8; ++row)
    if (FontRow(glyph, row)) return true;
  return false;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scripted-colors KEYS\n");
    return 2;
  }
  HeadlessStart(argv[1]);
  RunVeltor();  // ends where the keys run out
  for (int row = 0; row < TextRows; ++row)
    for (int column = 0; column < TextColumns; ++column) {
      const TextCell& cell = TextScreen.Cells[row][column];
      if (HasDots(cell.Char))
        std::printf("%06x", TextColorArgb(cell.Color) & 0xffffffu);
      else
        std::printf("-");
      std::printf(column + 1 < TextColumns ? " " : "\n");
    }
  return 0;
}
