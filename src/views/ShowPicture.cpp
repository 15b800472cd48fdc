// Picture display: a BMP file drawn unscaled at the top-left of a newly opened
// graphics screen, in whatever palette the screen holds. The file's own palette
// only goes to FilePalette, for the palette choices that follow.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "graphics/Graphics.h"
#include "pc/Device.h"
#include "pc/GraphicsKernel.h"
#include "views/Views.h"

static uint8_t Highest;  // the highest index among the pixels of the rows read so far

// Sixteen pixels at a time, so that looking costs next to nothing beside the drawing.
typedef uint8_t Lanes __attribute__((vector_size(16)));

static uint8_t HighestIn(const uint8_t* row, int count) {
  Lanes lanes = {};
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    Lanes next;
    std::memcpy(&next, row + x, sizeof next);
    lanes = next > lanes ? next : lanes;
  }
  uint8_t high = 0;
  for (int k = 0; k < 16; ++k) high = std::max(high, lanes[k]);
  for (; x < count; ++x) high = std::max(high, row[x]);
  return high;
}

// Stored pixels 0..biWidth-1 at (x, y); RowBuffer holds at most 2048 of them and
// nothing beyond the screen's edges would show.
static void DrawRow(int16_t y, int32_t width) {
  const int held = std::min(width, static_cast<int32_t>(RowBufferSize));
  GkPutPixelRow(y, RowBuffer, held);
  Highest = std::max(Highest, HighestIn(RowBuffer, held));
}

uint8_t ShownHighestIndex() { return Highest; }

void ShowPicture(const char* name) {
  Highest = 0;
  RowSource picture{ByteFile::OpenRead(name)};
  ByteFile& file = picture.File;
  ReadBitmapHeaders(file, ImageHeader);
  // What the display cannot hold is refused before the video-mode question, so the
  // user is not asked for a screen that would show nothing.
  CheckPictureHeader(ImageHeader, PictureUse::Shown, name);
  ReadFilePalette(file, PaletteEntryCount(ImageHeader));
  file.Seek(ImageHeader.File.bfOffBits);
  OpenGraphics();  // the video-mode question shows the size just read
  BitmapInfoHeader info = ImageHeader.Info;
  // Uncompressed rows zero pixels wide take no bytes and would never reach the end.
  bool rowsTakeBytes = !(CompressionOf(info) == CompressionNone && info.biWidth == 0);
  // Stored rows run bottom-up; rows past the picture's top go to negative rows, off
  // the screen. The counter wraps as the 16-bit counter it is.
  auto y = static_cast<int16_t>(info.biHeight - 1);
  for (int64_t row = 0; !file.AtEnd(); ++row) {
    // Bytes after the picture's rows that make no whole row are padding some
    // writers add; inside the picture they mean the file was cut short.
    if (row >= info.biHeight && OnlyPartialRowLeft(file, info)) break;
    ReadPixelRow(picture, info);
    DrawRow(y, info.biWidth);
    y = static_cast<int16_t>(y - 1);
    PcFramePoint();
    if (!rowsTakeBytes) break;
  }
  file.Close();
}
