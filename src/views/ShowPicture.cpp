// Picture display: a BMP file drawn unscaled at the top-left of a newly opened
// graphics screen, in whatever palette the screen holds. The file's own palette
// only goes to FilePalette, for the palette choices that follow.
#include <algorithm>

#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "graphics/Graphics.h"
#include "pc/Device.h"
#include "pc/GraphicsKernel.h"
#include "views/Views.h"

// Stored pixels 0..biWidth-1 at (x, y); RowBuffer holds at most 2048 of them and
// nothing beyond the screen's edges would show.
static void DrawRow(int16_t y, int32_t width) {
  GkPutPixelRow(y, RowBuffer, std::min(width, static_cast<int32_t>(RowBufferSize)));
}

void ShowPicture(const char* name) {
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
