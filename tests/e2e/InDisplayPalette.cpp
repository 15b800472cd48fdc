// Writes an 8-bit uncompressed BMP as raw RGB (top row first) through the palette
// a graphics screen opens with: what the screen shows of the file before any
// palette key.
//   in-display-palette FILE.BMP OUT.rgb
// Exit 0 when written, 1 when the file is no such BMP, 2 on misuse.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "pc/GraphicsKernel.h"

static uint32_t Field(const std::vector<unsigned char>& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: in-display-palette FILE.BMP OUT.rgb\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (file.size() < 54 || Field(file, 28, 2) != 8 || Field(file, 30, 4) != 0) return 1;
  const uint32_t offset = Field(file, 10, 4), width = Field(file, 18, 4);
  const int32_t height = static_cast<int32_t>(Field(file, 22, 4));
  const uint32_t rows = height < 0 ? -height : height, stride = (width + 3) / 4 * 4;
  if (width == 0 || width > 4096 || rows > 4096 || offset + uint64_t(stride) * rows > file.size()) return 1;
  uint8_t palette[256][3];
  GkDefaultPalette(palette);
  std::ofstream out(argv[2], std::ios::binary);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint32_t stored = height < 0 ? y : rows - 1 - y;  // bottom-up unless the height is negative
    for (uint32_t x = 0; x < width; ++x) out.write(reinterpret_cast<const char*>(palette[file[offset + stored * stride + x]]), 3);
  }
  return out ? 0 : 1;
}
