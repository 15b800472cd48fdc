// Makes the start-up files of a working folder: PT1.BMP (a pattern tile of fine
// random texture), TORUS.BMP (a torus depth map) and KOR1.MAP (a smooth colour
// map). Fixed seed, so every build makes the same bytes.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "pc/Files.h"
#include "pc/Random.h"
#include "pc/RunError.h"

constexpr uint32_t SampleSeed = 1994;

// The palette every sample takes is the working palette, as for the program's own files.
static void SmoothPalette(double phase) {
  for (int i = 0; i < 256; ++i) {
    double a = i / 256.0 * 2 * M_PI;
    auto channel = [&](double offset) {
      return static_cast<uint8_t>(std::lround(127.5 + 127.5 * std::sin(a * 3 + offset + phase)));
    };
    WorkingPalette[i] = RgbEntry{channel(0), channel(2.1), channel(4.2), 0};
  }
}

static void GreyPalette() {
  for (int i = 0; i < 256; ++i) {
    auto grey = static_cast<uint8_t>(std::min(255, i * 4));
    WorkingPalette[i] = RgbEntry{grey, grey, grey, 0};
  }
}

template <typename PixelAt>
static void WritePicture(const char* name, int width, int height, PixelAt pixelAt) {
  SetHeaderDefaults();
  ImageHeader.Info.biWidth = width;
  ImageHeader.Info.biHeight = height;
  ImageHeader.Info.biSizeImage = PaddedRowSize(width) * height;
  ImageHeader.File.bfSize = ImageHeader.File.bfOffBits + ImageHeader.Info.biSizeImage;
  ByteFile file = ByteFile::Create(name);
  WriteBitmapHeaders(file, ImageHeader);
  file.Seek(ImageHeader.File.bfOffBits);
  for (int row = 0; row < height; ++row) {
    int y = height - 1 - row;  // stored bottom row first
    for (int x = 0; x < width; ++x) RowBuffer[x] = pixelAt(x, y);
    WritePixelRow(file, width);
  }
  WritePaletteBlock(file, PaletteEntryCount(ImageHeader));
  file.Close();
}

static void MakePattern() {
  SmoothPalette(0.7);
  WritePicture("PT1.BMP", 100, 100, [](int, int) { return static_cast<uint8_t>(Random(256)); });
}

static void MakeTorus() {
  constexpr int Width = 640, Height = 480;
  constexpr double Major = 130, Minor = 60, Top = 40;
  GreyPalette();
  WritePicture("TORUS.BMP", Width, Height, [&](int x, int y) {
    double d = std::hypot(x - Width / 2.0, y - Height / 2.0);
    double t = (d - Major) / Minor;
    if (std::fabs(t) >= 1) return uint8_t{0};
    return static_cast<uint8_t>(std::lround(Top * std::sqrt(1 - t * t)));
  });
}

static void MakeColorMap() {
  SmoothPalette(2.3);
  std::string text;
  for (const RgbEntry& entry : WorkingPalette)
    text += std::to_string(entry.Red) + " " + std::to_string(entry.Green) + " " + std::to_string(entry.Blue) + "\r\n";
  ByteFile file = ByteFile::Create("KOR1.MAP");
  file.Write(text.data(), text.size());
  file.Close();
}

int main(int argc, char** argv) {
  if (argc != 2 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: veltor-samples FOLDER (an existing folder)\n");
    return 2;
  }
  try {
    SetRandomSeed(SampleSeed);
    MakePattern();
    MakeTorus();
    MakeColorMap();
  } catch (const ProgramStop& stop) {
    std::fprintf(stderr, "%s\n", stop.Message.c_str());
    return stop.Code ? stop.Code : 1;
  }
  return 0;
}
