// Helpers the tests share: a fresh working folder per test, scripted runs of the
// whole program, and small BMP fixtures written byte by byte.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/Program.h"
#include "frontends/headless/Headless.h"

// Runs each test in a new empty folder (removed afterwards) with a fixed seed.
class WorkFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Folder;

 private:
  std::string Previous;
};

// The whole program on a script of key bytes.
ProgramEnd RunScript(const std::string& script, std::function<void()> observer = nullptr);

// Row 1..25 of the text screen, trailing blanks trimmed.
std::string ScreenRow(int row);
// The whole text screen, 25 lines.
std::string ScreenText();
// The colour of one cell, column and row counted from 1.
int CellColor(int column, int row);

void WriteFileBytes(const std::string& name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::string& name);
// The names in the current folder, hidden ones included, sorted.
std::vector<std::string> FolderEntries();

// A BMP file: the headers as given, a palette block of 'paletteEntries' entries
// (entry i = blue i, green 255-i, red i/2), then the pixel data as given.
struct BmpFixture {
  uint16_t BitCount = 8;
  int32_t Width = 0, Height = 0;
  int32_t Compression = 0;
  int32_t OffBits = -1;        // -1: right after the palette
  int32_t ClrUsed = 256;
  int PaletteEntries = 256;
  std::vector<uint8_t> Pixels;  // stored rows exactly as they go in the file
};
std::vector<uint8_t> MakeBmp(const BmpFixture& fixture);
// An uncompressed 8-bit picture; rows[0] is the top row; rows are padded here.
std::vector<uint8_t> MakeBmp8(const std::vector<std::vector<uint8_t>>& rows);
// A pattern-like file only its headers matter for: width w, height 1.
void WritePatternFile(const std::string& name, int32_t width);
