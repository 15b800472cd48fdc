// Arbitrary file bytes through the picture display and the row reader. The
// bytes become a file on disk, because the readers work on named byte files;
// the scripted keys answer the video-mode question with the smallest mode.
// Every ending the program knows (a run-time error, the quiet end, a refusal)
// is a normal outcome here; anything else is a fault. Drawing an uncompressed
// picture stops with a read past the end only where the file is cut short
// inside the picture's rows: bytes after them too few for a row end it quietly.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "frontends/headless/Headless.h"
#include "graphics/Graphics.h"
#include "pc/GraphicsKernel.h"
#include "pc/RunError.h"
#include "views/Views.h"

constexpr int AlternateRows = 64;

static const std::string& InputPath() {
  static const std::string path = "/tmp/veltor-fuzz-" + std::to_string(getpid()) + ".bmp";
  return path;
}

static void RemoveInput() { std::remove(InputPath().c_str()); }

static void WriteInput(const uint8_t* data, size_t size) {
  static bool registered = false;
  if (!registered) registered = std::atexit(RemoveInput) == 0;
  FILE* out = std::fopen(InputPath().c_str(), "wb");
  if (!out) return;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
}

// The engine's way: two readers of one file side by side, the first rewound to
// its pixel data whenever it reaches the end, as a pattern file is.
static void ReadAlternately(const char* path) {
  RowSource first{ByteFile::OpenRead(path)};
  RowSource second{ByteFile::OpenRead(path)};
  BitmapHeader header;
  ReadBitmapHeaders(first.File, header);
  first.File.Seek(header.File.bfOffBits);
  second.File.Seek(header.File.bfOffBits);
  for (int row = 0; row < AlternateRows; ++row) {
    if (first.AtEnd()) first.File.Seek(header.File.bfOffBits);
    ReadPixelRow(first, header.Info);
    if (!second.AtEnd()) ReadPixelRow(second, header.Info);
  }
}

// A read past the end while an uncompressed picture was being drawn: its rows
// must really be short of its height.
static void CheckCutShort(const char* path) {
  ByteFile file = ByteFile::OpenRead(path);
  BitmapHeader header;
  ReadBitmapHeaders(file, header);
  if (CompressionOf(header.Info) != CompressionNone || header.Info.biWidth <= 0) return;
  if (CountStoredRows(file, header).Whole >= header.Info.biHeight) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteInput(data, size);
  const char* path = InputPath().c_str();
  HeadlessStart("0\r");
  try {
    ShowPicture(path);
  } catch (const ProgramStop& stop) {
    if (stop.Code == ErrorDiskRead && Graphics.Open) CheckCutShort(path);
  } catch (const Refusal&) {
  }
  CloseGraphics();
  try {
    ReadAlternately(path);
  } catch (const ProgramStop&) {
  } catch (const Refusal&) {
  }
  return 0;
}
