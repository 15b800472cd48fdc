// Reads the text screen back out of a screenshot of the window: each 8 x 16 cell
// (times the scale) is matched against the glyphs of our font with every dot row
// doubled. Prints the 25 rows as text, trailing blanks trimmed ('?' for a cell
// that is no glyph), then a line "--", then 25 rows of each cell's ink colour as
// RRGGBB ('-' for a cell without ink), one word a cell.
//
//   read-window-screen SHOT.ppm SCALE LEFT TOP    (a binary PPM, as ImageMagick writes it)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/GraphicsKernel.h"

constexpr int Columns = 80, Rows = 25, CellWidth = 8, CellHeight = 16;

struct Picture {
  int Width = 0, Height = 0;
  std::vector<unsigned char> Rgb;
  unsigned At(int x, int y) const {
    const unsigned char* p = &Rgb[(static_cast<size_t>(y) * Width + x) * 3];
    return p[0] << 16 | p[1] << 8 | p[2];
  }
};

static bool ReadPpm(const char* name, Picture& picture) {
  std::FILE* file = std::fopen(name, "rb");
  if (!file) return false;
  int maxValue = 0;
  bool ok = std::fscanf(file, "P6 %d %d %d", &picture.Width, &picture.Height, &maxValue) == 3 && maxValue == 255 &&
            std::fgetc(file) != EOF;
  if (ok) {
    picture.Rgb.resize(static_cast<size_t>(picture.Width) * picture.Height * 3);
    ok = std::fread(picture.Rgb.data(), 1, picture.Rgb.size(), file) == picture.Rgb.size();
  }
  std::fclose(file);
  return ok;
}

// The cell's character, and the colour of its ink (0 when it has none).
static char ReadCell(const Picture& shot, int scale, int left, int top, unsigned& ink) {
  ink = 0;
  bool dots[CellHeight][CellWidth];
  for (int y = 0; y < CellHeight; ++y)
    for (int x = 0; x < CellWidth; ++x) {
      unsigned color = shot.At(left + x * scale, top + y * scale);
      dots[y][x] = color != 0;
      if (color != 0) ink = color;
    }
  for (int c = 32; c < 127; ++c) {
    bool same = true;
    for (int y = 0; y < CellHeight && same; ++y)
      for (int x = 0; x < CellWidth && same; ++x) same = dots[y][x] == bool(FontRow(uint8_t(c), y / 2) & (0x80 >> x));
    if (same) return static_cast<char>(c);
  }
  return '?';
}

int main(int argc, char** argv) {
  Picture shot;
  if (argc != 5 || !ReadPpm(argv[1], shot)) {
    std::fprintf(stderr, "usage: read-window-screen SHOT.ppm SCALE LEFT TOP\n");
    return 2;
  }
  const int scale = std::atoi(argv[2]), left = std::atoi(argv[3]), top = std::atoi(argv[4]);
  if (scale < 1 || left < 0 || top < 0 || left + Columns * CellWidth * scale > shot.Width ||
      top + Rows * CellHeight * scale > shot.Height) {
    std::fprintf(stderr, "read-window-screen: the text screen does not fit the %dx%d shot\n", shot.Width, shot.Height);
    return 2;
  }
  std::string text, colors;
  for (int row = 0; row < Rows; ++row) {
    std::string line;
    for (int column = 0; column < Columns; ++column) {
      unsigned ink;
      line += ReadCell(shot, scale, left + column * CellWidth * scale, top + row * CellHeight * scale, ink);
      char word[8];
      std::snprintf(word, sizeof word, ink ? "%06x" : "-", ink);
      colors += word;
      colors += column + 1 < Columns ? " " : "\n";
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  std::printf("%s--\n%s", text.c_str(), colors.c_str());
  return 0;
}
