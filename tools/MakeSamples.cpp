// Makes the start-up files of a working folder (app/StartUpFiles.h names them): the
// pattern (a tile of fine random texture), the depth map (the generator's torus in
// the 640 x 480 mode) and the colour map (the generator's smooth colour map).
// Fixed seed, so every build makes the same bytes.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/StartUpFiles.h"
#include "bmp/BmpFile.h"
#include "frontends/headless/Headless.h"
#include "generate/Generate.h"
#include "pc/ByteFile.h"
#include "pc/Random.h"
#include "pc/RunError.h"
#include "shared/Globals.h"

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

template <typename PixelAt>
static void WritePicture(const char* name, int width, int height, PixelAt pixelAt) {
  SetHeaderDefaults();
  SetImageSize(width, height);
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
  WritePicture(StartUpPattern, 100, 100, [](int, int) { return static_cast<uint8_t>(Random(256)); });
}

// A generator run on the keys a user would type, its file then given the
// sample's name. The generator writes under its own name, so it runs in a folder
// of its own: a VELTOR.BMP or VELTOR.MAP of the user's beside the samples stays.
static void RunGenerator(void (*generator)(), const char* keys, const char* made, const char* name) {
  char folder[] = ".veltor-samples-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) RunError(ErrorDiskWrite, std::string(name) + ": no working folder");
  HeadlessStart(keys);
  try {
    generator();
  } catch (const ProgramStop&) {
    if (chdir("..") == 0) rmdir(folder);
    throw;
  }
  const bool named = std::rename(made, ("../" + std::string(name)).c_str()) == 0;
  if (chdir("..") != 0 || rmdir(folder) != 0 || !named)
    RunError(ErrorDiskWrite, std::string(name) + ": cannot be named");
}

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
  umask(022);  // emscripten's starts at 0777, which would leave the files unreadable
#endif
  if (argc != 2 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: veltor-samples FOLDER (an existing folder)\n");
    return 2;
  }
  try {
    SetRandomSeed(SampleSeed);
    MakePattern();
    RunGenerator(GenerateDepthMap, "2\rTx", DepthMapName, StartUpDepthMap);  // mode 2, Torus, the closing key
    RunGenerator(GenerateColorMap, "2\r", ColorMapFileName, StartUpColorMap);
  } catch (const ProgramStop& stop) {
    std::fprintf(stderr, "%s\n", stop.Message.c_str());
    return stop.Code ? stop.Code : 1;
  }
  return 0;
}
