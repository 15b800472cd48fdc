// veltor-depthmap on the kinds of picture people bring from other programs:
// the heights veltor reads must be the pictures' grey range stretched onto 0..N (or,
// with --full, the grey levels themselves), and H must build on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <vector>

#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "support/ProgramSupport.h"

namespace {

using Grey = std::function<int(int x, int y)>;  // the grey level 0..255 of the source picture

using Sample = std::function<int(int x, int y, int channel)>;  // a stored value, 0..maxValue

// A binary PGM (one channel) or PPM (three), at 8 bits or 16.
void WritePnm(const std::string& name, int width, int height, int channels, bool sixteen, const Sample& value) {
  std::string head = std::string(channels == 1 ? "P5" : "P6") + "\n" + std::to_string(width) + " " +
                     std::to_string(height) + "\n" + (sixteen ? "65535" : "255") + "\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        int v = value(x, y, c);
        if (sixteen) bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
      }
  WriteFileBytes(name, bytes);
}

// The grey levels at 8 bits, or as 16-bit values k*257 + d with d below half a
// step, which any sound reduction to 8 bits takes back to k.
void WritePgm(const std::string& name, int width, int height, bool sixteen, const Grey& grey) {
  WritePnm(name, width, height, 1, sixteen, [&](int x, int y, int) {
    int level = grey(x, y);
    return sixteen ? level * 257 + (level == 255 ? 0 : (x * 5 + y) % 129) : level;
  });
}

int32_t Get32Le(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24);
}

bool Shell(const std::string& command) { return std::system((command + " >shell.txt 2>&1").c_str()) == 0; }

std::string ShellOutput() {
  std::vector<uint8_t> bytes = ReadFileBytes("shell.txt");
  return std::string(bytes.begin(), bytes.end());
}

// The depth map as veltor reads it: headers, then every row through the row reader.
struct DepthMap {
  BitmapHeader Header{};
  std::vector<std::vector<uint8_t>> Rows;  // Rows[0] is the top row
};

DepthMap ReadDepthMap(const std::string& name) {
  DepthMap map;
  RowSource file{ByteFile::OpenRead(name)};
  ReadBitmapHeaders(file.File, map.Header);
  file.File.Seek(map.Header.File.bfOffBits);
  for (int k = 0; k < map.Header.Info.biHeight; ++k) {
    ReadPixelRow(file, map.Header.Info);
    map.Rows.insert(map.Rows.begin(), std::vector<uint8_t>(RowBuffer, RowBuffer + map.Header.Info.biWidth));
  }
  return map;
}

// H on the named depth map with a small pattern, mode 2, the pattern's palette; the output's bytes.
std::vector<uint8_t> HideWith(const std::string& depthName) {
  std::vector<std::vector<uint8_t>> pattern(8, std::vector<uint8_t>(40));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 40; ++x) pattern[y][x] = static_cast<uint8_t>((x * 3 + y * 11) % 256);
  WriteFileBytes("PT1.BMP", MakeBmp8(pattern));
  std::remove("HIDDEN.BMP");
  ProgramEnd end = RunScript("CI" + depthName + "\rH2\rO q");
  EXPECT_EQ(end.Code, 0) << end.Message;
  return ReadFileBytes("HIDDEN.BMP");
}

const std::string Script = VELTOR_DEPTHMAP;

}  // namespace

class DepthMapProgramTest : public WorkFolderTest {};

TEST_F(DepthMapProgramTest, FullKeepsTheGreyLevelsOfEveryKindOfPicture) {
  // Every level 0..255 over a picture 78 wide (rows padded) whose rows differ (a flip shows).
  const Grey ramp = [](int x, int y) { return 3 * x + y; };
  const Grey wideRamp = [](int x, int) { return x * 255 / 2999; };
  struct Case {
    const char* Name;
    int Width, Height;
    bool Sixteen;
    const char* Options;  // how ImageMagick writes the source picture
    int Tolerance;        // JPEG's loss, or the resampling of a picture too wide
  } cases[] = {
      {"GREY8.PNG", 78, 25, false, "-define png:color-type=0 -define png:bit-depth=8", 0},
      {"GREY16.PNG", 78, 25, true, "-define png:color-type=0 -define png:bit-depth=16", 0},
      {"RGB8.PNG", 78, 25, false, "-type TrueColor -define png:color-type=2", 0},
      {"RGBA16.PNG", 78, 25, true, "-type TrueColorAlpha -define png:color-type=6 -define png:bit-depth=16", 0},
      {"GREY.JPG", 78, 25, false, "-quality 95", 4},
      {"RGB.JPG", 78, 25, false, "-type TrueColor -quality 95", 4},
      {"WIDE.PNG", 3000, 25, true, "-define png:color-type=0 -define png:bit-depth=16", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool wide = c.Width > 2048;
    WritePgm("SOURCE.PGM", c.Width, c.Height, c.Sixteen, wide ? wideRamp : ramp);
    ASSERT_TRUE(Shell(std::string("convert SOURCE.PGM ") + c.Options + " " + c.Name)) << ShellOutput();
    ASSERT_TRUE(Shell(Script + " --full " + c.Name + " DEPTH.BMP")) << ShellOutput();

    std::vector<uint8_t> bytes = ReadFileBytes("DEPTH.BMP");
    ASSERT_GE(bytes.size(), 54u + 1024u);
    DepthMap map = ReadDepthMap("DEPTH.BMP");
    const BitmapInfoHeader& info = map.Header.Info;
    EXPECT_EQ(info.biSize, 40);
    EXPECT_EQ(info.biBitCount, 8);
    EXPECT_EQ(info.biCompression, 0);
    EXPECT_EQ(info.biClrUsed, 256);
    for (int i = 0; i < 256; ++i) {  // blue, green, red: grey i, so a viewer shows the heights as they are
      ASSERT_EQ(bytes[54 + 4 * i], i);
      ASSERT_EQ(bytes[55 + 4 * i], i);
      ASSERT_EQ(bytes[56 + 4 * i], i);
    }
    const int width = wide ? 2048 : c.Width;
    const int height = wide ? static_cast<int>(std::lround(c.Height * 2048.0 / c.Width)) : c.Height;
    ASSERT_EQ(info.biWidth, width);
    ASSERT_EQ(info.biHeight, height);
    int worst = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // A picture scaled down is judged where the centre of its pixel falls in the original.
        double sourceX = wide ? (x + 0.5) * c.Width / width - 0.5 : x;
        int expected = wide ? static_cast<int>(std::lround(sourceX * 255 / 2999)) : ramp(x, y);
        worst = std::max(worst, std::abs(map.Rows[y][x] - expected));
      }
    EXPECT_LE(worst, c.Tolerance);

    // H builds on it; a lossless picture gives the stereogram of its exact heights.
    std::vector<uint8_t> hidden = HideWith("DEPTH.BMP");
    ASSERT_GE(hidden.size(), 54u);
    EXPECT_EQ(Get32Le(hidden, 18), width);
    EXPECT_EQ(Get32Le(hidden, 22), height);
    EXPECT_EQ(hidden.size(), 1078u + static_cast<size_t>(PaddedRowSize(width)) * height);
    if (c.Tolerance == 0) {
      std::vector<std::vector<uint8_t>> exact(height, std::vector<uint8_t>(width));
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) exact[y][x] = static_cast<uint8_t>(ramp(x, y));
      WriteFileBytes("EXACT.BMP", MakeBmp8(exact));
      // The headers follow each depth map's own; the palette and every pixel must agree.
      std::vector<uint8_t> fromExact = HideWith("EXACT.BMP");
      EXPECT_TRUE(std::equal(hidden.begin() + 54, hidden.end(), fromExact.begin() + 54, fromExact.end()));
    }
  }
}

TEST_F(DepthMapProgramTest, HeightsStretchTheGreyRangeOntoZeroToN) {
  // Rows of a few pixels, the second row the first reversed (a flip shows); the expected
  // heights are N (g - lo) / (hi - lo) rounded, halves up, g the grey at 16 bits.
  struct Pixel { int R, G, B; };  // stored values, 0..255 or 0..65535
  struct Case {
    const char* Name;
    const char* Options;  // how ImageMagick writes the source picture
    std::vector<Pixel> Row;
    const char* DepthOptions;
    int N;
    std::vector<int> Heights;
  } cases[] = {
      // 101 lies halfway between 100 and 102: halves go up.
      {"GREY8.PNG", "-define png:color-type=0", {{100, 100, 100}, {101, 101, 101}, {102, 102, 102}}, "", 40, {0, 20, 40}},
      {"GREY8.PNG", "-define png:color-type=0", {{100, 100, 100}, {101, 101, 101}, {102, 102, 102}}, "--depth 1", 1, {0, 1, 1}},
      {"GREY8.PNG", "-define png:color-type=0", {{100, 100, 100}, {101, 101, 101}, {102, 102, 102}}, "--depth 255", 255, {0, 128, 255}},
      // 30000 and 30005 are one grey at 8 bits; the stretch reads all 16.
      {"GREY16.PNG", "-define png:color-type=0 -define png:bit-depth=16",
       {{30000, 30000, 30000}, {30005, 30005, 30005}, {30100, 30100, 30100}, {30051, 30051, 30051}}, "--depth 040", 40, {0, 2, 40, 20}},
      {"FLAT.PNG", "-define png:color-type=0", {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}, "", 40, {0, 0, 0}},
      // Colour counts by 0.212656 R + 0.715158 G + 0.072186 B: red 13936, green 46868, blue 4731.
      {"RGB8.PNG", "-type TrueColor -define png:color-type=2",
       {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}, {255, 255, 255}}, "--colour", 40, {9, 29, 3, 0, 40}},
      {"RGB8.PNG", "-type TrueColor -define png:color-type=2",
       {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}, {255, 255, 255}}, "--colour --depth 255", 255, {54, 182, 18, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + c.DepthOptions);
    const int width = static_cast<int>(c.Row.size());
    const bool sixteen = std::string(c.Options).find("bit-depth=16") != std::string::npos;
    WritePnm("SOURCE.PPM", width, 2, 3, sixteen, [&](int x, int y, int channel) {
      const Pixel& p = c.Row[y == 0 ? x : width - 1 - x];
      return channel == 0 ? p.R : channel == 1 ? p.G : p.B;
    });
    ASSERT_TRUE(Shell(std::string("convert SOURCE.PPM ") + c.Options + " " + c.Name)) << ShellOutput();
    ASSERT_TRUE(Shell(Script + " " + c.DepthOptions + " " + c.Name + " DEPTH.BMP")) << ShellOutput();

    DepthMap map = ReadDepthMap("DEPTH.BMP");
    ASSERT_EQ(map.Header.Info.biWidth, width);
    ASSERT_EQ(map.Header.Info.biHeight, 2);
    std::vector<int> reversed(c.Heights.rbegin(), c.Heights.rend());
    EXPECT_EQ(std::vector<int>(map.Rows[0].begin(), map.Rows[0].end()), c.Heights);
    EXPECT_EQ(std::vector<int>(map.Rows[1].begin(), map.Rows[1].end()), reversed);

    // The palette shows height i as grey 255 i / N rounded, halves up; above N, white.
    std::vector<uint8_t> bytes = ReadFileBytes("DEPTH.BMP");
    std::vector<std::pair<int, int>> greys;  // (index, grey)
    if (c.N == 40) greys = {{0, 0}, {1, 6}, {20, 128}, {39, 249}, {40, 255}, {41, 255}, {255, 255}};
    if (c.N == 1) greys = {{0, 0}, {1, 255}, {2, 255}, {255, 255}};
    if (c.N == 255) greys = {{0, 0}, {1, 1}, {128, 128}, {254, 254}, {255, 255}};
    ASSERT_FALSE(greys.empty());
    for (auto [index, grey] : greys) {
      SCOPED_TRACE(index);
      EXPECT_EQ(bytes[54 + 4 * index], grey);
      EXPECT_EQ(bytes[55 + 4 * index], grey);
      EXPECT_EQ(bytes[56 + 4 * index], grey);
    }
  }
}

TEST_F(DepthMapProgramTest, RefusesWhatItCannotRead) {
  WriteFileBytes("NOTES.PNG", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  EXPECT_FALSE(Shell(Script + " NOTES.PNG DEPTH.BMP"));
  EXPECT_FALSE(Shell(Script + " MISSING.PNG DEPTH.BMP"));
  EXPECT_TRUE(ReadFileBytes("DEPTH.BMP").empty());  // nothing half-written left behind
  EXPECT_FALSE(Shell(Script + " NOTES.PNG"));          // the usage, not a guess at the name

  // Options out of range are refused by name, before any picture is read.
  WritePgm("GREY.PGM", 4, 2, false, [](int x, int y) { return 40 * x + y; });
  struct Refusal {
    const char* Options;
    const char* Says;
  } refusals[] = {
      {"--depth 0", "1 to 255, not \"0\""},       {"--depth 256", "1 to 255, not \"256\""},
      {"--depth 4x", "not \"4x\""},               {"--depth -1", "not \"-1\""},
      {"--depth 0040", "not \"0040\""},           {"--full --depth 9", "--full and --depth exclude each other"},
      {"--deep 9", "unknown option \"--deep\""},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.Options);
    const int status = std::system((Script + " " + r.Options + " GREY.PGM DEPTH.BMP >shell.txt 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(ShellOutput().find(r.Says), std::string::npos) << ShellOutput();
    EXPECT_TRUE(ReadFileBytes("DEPTH.BMP").empty());
  }
  const int status = std::system((Script + " --depth >shell.txt 2>&1").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_NE(ShellOutput().find("--depth needs a number from 1 to 255"), std::string::npos) << ShellOutput();
}
