/*
 * Gives tests a scratch folder, turns the program's stops and refusals into values to compare,
 * reads the text screen back as strings, and builds BMP files in memory. WorkFolderTest changes
 * the current folder of the whole process, so relative names given to the file helpers land in the
 * scratch folder until TearDown. MakeBmp8 and WritePatternFile both fill a BmpFixture and leave
 * the byte layout to MakeBmp.
 */
#include "support/TestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pc/GraphicsKernel.h"
#include "pc/Random.h"
#include "pc/TextScreen.h"

void WorkFolderTest::SetUp() {
  Previous = std::filesystem::current_path();
  // mkdtemp replaces the X's in place, so this has to be a writable array and not a literal.
  char name[] = "/tmp/veltor-test-XXXXXX";
  Folder = mkdtemp(name);
  std::filesystem::current_path(Folder);
}

void WorkFolderTest::TearDown() {
  // Step out first, so that the process is not left standing in a removed folder.
  std::filesystem::current_path(Previous);
  std::filesystem::remove_all(Folder);
}

ProgramStop StopOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramStop& stop) {
    // Only a ProgramStop is caught; another exception passes on to the test framework.
    return stop;
  }
  ADD_FAILURE() << "the program did not stop";
  return ProgramStop{-1, ""};
}

Refusal RefusalOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Refusal& refusal) {
    return refusal;
  }
  ADD_FAILURE() << "nothing was refused";
  return Refusal{};
}

bool RunCommand(const std::string& command, std::string& output) {
  output.clear();
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  return pclose(pipe) == 0;
}

std::string ScreenRow(int row) {
  char buffer[TextColumns];
  return std::string(TsRowText(row, buffer));
}

std::string ScreenText() {
  std::string text;
  for (int row = 1; row <= TextRows; ++row) text += ScreenRow(row) + "\n";
  return text;
}

std::vector<std::string> Transcript() {
  std::vector<std::string> rows;
  // Only the newest TextHistoryRows rows can still be read. If that were 20 and 30 rows had
  // scrolled off, the loop would run from 10 to 29.
  uint64_t kept = std::min<uint64_t>(TextScreen.RowsScrolledOff, TextHistoryRows);
  for (uint64_t n = TextScreen.RowsScrolledOff - kept; n < TextScreen.RowsScrolledOff; ++n) {
    const TextCell* cells = TsScrolledRow(n);
    std::string row;
    for (int column = 0; column < TextColumns; ++column) row += static_cast<char>(cells[column].Char);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  for (int row = 1; row < TextScreen.CursorRow; ++row) rows.push_back(ScreenRow(row));
  return rows;
}

int CellColor(int column, int row) { return TextScreen.Cells[row - 1][column - 1].Color; }

void WriteFileBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Low byte first: 0x1234 is stored as 34 12. The bytes must already exist, as b is not grown.
static void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = v & 0xFF, b[at + 1] = (v >> 8) & 0xFF;
}
static void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

std::vector<uint8_t> MakeBmp(const BmpFixture& f) {
  // With the default 256 palette entries the pixels start at 54 + 4 * 256 = 1078.
  int32_t offBits = f.OffBits >= 0 ? f.OffBits : 54 + 4 * f.PaletteEntries;
  std::vector<uint8_t> b(54 + 4 * static_cast<size_t>(f.PaletteEntries), 0);
  Put16(b, 0, HeaderDefaults.File.bfType);
  Put32(b, 10, static_cast<uint32_t>(offBits));
  Put32(b, 14, HeaderDefaults.Info.biSize);
  Put32(b, 18, static_cast<uint32_t>(f.Width));
  Put32(b, 22, static_cast<uint32_t>(f.Height));
  Put16(b, 26, HeaderDefaults.Info.biPlanes);
  Put16(b, 28, f.BitCount);
  Put32(b, 30, static_cast<uint32_t>(f.Compression));
  Put32(b, 34, static_cast<uint32_t>(f.Pixels.size()));
  Put32(b, 46, static_cast<uint32_t>(f.ClrUsed));
  for (int i = 0; i < f.PaletteEntries; ++i) {
    b[54 + 4 * i] = static_cast<uint8_t>(i);
    b[55 + 4 * i] = static_cast<uint8_t>(255 - i);
    b[56 + 4 * i] = static_cast<uint8_t>(i / 2);
  }
  // The pixels begin exactly at offBits: a larger offset leaves a gap of zeros after the palette,
  // a smaller one cuts the palette short.
  b.resize(static_cast<size_t>(std::max<int32_t>(offBits, static_cast<int32_t>(b.size()))), 0);
  b.resize(static_cast<size_t>(offBits));
  b.insert(b.end(), f.Pixels.begin(), f.Pixels.end());
  // The file size goes in last, once the pixels are appended.
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

std::vector<uint8_t> MakeBmp8(const std::vector<std::vector<uint8_t>>& rows) {
  BmpFixture f;
  f.Height = static_cast<int32_t>(rows.size());
  f.Width = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
  // Stored rows are multiples of 4 bytes long: width 5 gives (5 + 3) / 4 * 4 = 8.
  size_t padded = (static_cast<size_t>(f.Width) + 3) / 4 * 4;
  // Rows go into the file from the bottom up, so the walk is backwards.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    std::vector<uint8_t> stored = *row;
    stored.resize(padded, 0);
    f.Pixels.insert(f.Pixels.end(), stored.begin(), stored.end());
  }
  return MakeBmp(f);
}

void WritePatternFile(const std::string& name, int32_t width) {
  BmpFixture f;
  f.Width = width;
  f.Height = 1;
  // Width 5 gets 8 pixel bytes; a width of zero or below gets none, while the header still carries
  // the width as given.
  f.Pixels.assign(static_cast<size_t>((width + 3) / 4 * 4 > 0 ? (width + 3) / 4 * 4 : 0), 7);
  WriteFileBytes(name, MakeBmp(f));
}

void OpenGraphicsMode(int16_t mode) {
  // The driver's callback captures nothing, so the mode reaches it through a static that each call
  // sets anew.
  static int16_t wanted;
  wanted = mode;
  GkInstallUserDriver("SVGA256", [] { return wanted; });
  int16_t driver = GraphicsDetect;
  GkInitGraph(driver, mode);
}
