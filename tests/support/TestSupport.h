// Helpers every layer's tests share: a fresh working folder per test, the ends
// of the normal flow, the text screen, and small BMP fixtures written byte by
// byte. They use the machine alone; running the whole program is
// ProgramSupport.h's.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/RunError.h"
#include "shared/BitmapHeader.h"

// Runs each test in a new empty folder (removed afterwards) with a fixed seed.
class WorkFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Folder;

 private:
  std::string Previous;
};

// The stop that action ends the program with; a test failure, and code -1, when
// it returns instead.
ProgramStop StopOf(const std::function<void()>& action);
// The refusal action gives; a test failure, and no message, when it gives none.
Refusal RefusalOf(const std::function<void()>& action);

// A command's standard output; false when it cannot run or fails.
bool RunCommand(const std::string& command, std::string& output);

// Row 1..25 of the text screen, trailing blanks trimmed.
std::string ScreenRow(int row);
// The whole text screen, 25 lines.
std::string ScreenText();
// Every row written since the screen was reset, scrolled off the top or still on
// the screen, up to the row above the cursor; trailing blanks trimmed.
std::vector<std::string> Transcript();
// The colour of one cell, column and row counted from 1.
int CellColor(int column, int row);

void WriteFileBytes(const std::string& name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::string& name);
// The names in the current folder, hidden ones included, sorted.
std::vector<std::string> FolderEntries();

// A BMP file: the headers as given, a palette block of 'paletteEntries' entries
// (entry i = blue i, green 255-i, red i/2), then the pixel data as given.
struct BmpFixture {
  uint16_t BitCount = HeaderDefaults.Info.biBitCount;
  int32_t Width = 0, Height = 0;
  int32_t Compression = HeaderDefaults.Info.biCompression;
  int32_t OffBits = -1;        // -1: right after the palette
  int32_t ClrUsed = HeaderDefaults.Info.biClrUsed;
  int PaletteEntries = 256;
  std::vector<uint8_t> Pixels;  // stored rows exactly as they go in the file
};
std::vector<uint8_t> MakeBmp(const BmpFixture& fixture);
// An uncompressed 8-bit picture; rows[0] is the top row; rows are padded here.
std::vector<uint8_t> MakeBmp8(const std::vector<std::vector<uint8_t>>& rows);
// A pattern-like file only its headers matter for: width w, height 1.
void WritePatternFile(const std::string& name, int32_t width);

// Enters graphics in the mode given, as the video-mode question answered so would.
void OpenGraphicsMode(int16_t mode);
