// veltor-hide against the keys road: for each setting and palette, the BMP is
// the HIDDEN.BMP veltor writes for the same keys, byte for byte, and the PNG and
// the GIF, read back by ImageMagick, are the same pixels in the same colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hide/HideTestSupport.h"

namespace {

// A colour map of every entry, red and blue apart so a swap shows; and one of ten
// lines, after which veltor's palette keeps the black it starts with.
void WriteColourMaps() {
  std::string full, shortMap;
  for (int k = 0; k < 256; ++k) full += std::to_string(k) + " " + std::to_string((k * 7) % 256) + " " + std::to_string(255 - k / 3) + "\r\n";
  for (int k = 0; k < 10; ++k) shortMap += std::to_string(200 + k) + " " + std::to_string(10 * k) + " 5\r\n";
  WriteFileBytes("KOR.MAP", std::vector<uint8_t>(full.begin(), full.end()));
  WriteFileBytes("SHORT.MAP", std::vector<uint8_t>(shortMap.begin(), shortMap.end()));
}

// A grey disc on a rising floor as a 16-bit PNG, as a renderer's depth pass comes.
void WriteDepthPng(const std::string& name) {
  const auto heights = DiscHeights(90, 52, 30, 30, 16, 40);
  std::string pgm = "P5 90 52 65535\n";
  for (const auto& row : heights)
    for (uint8_t h : row) {
      const int grey = h * 1600 + 300;
      pgm += static_cast<char>(grey >> 8), pgm += static_cast<char>(grey & 0xFF);
    }
  WriteFileBytes("SOURCE.PGM", std::vector<uint8_t>(pgm.begin(), pgm.end()));
  std::string ignored;
  ASSERT_TRUE(RunCommand("convert SOURCE.PGM -define png:bit-depth=16 '" + name + "' 2>&1", ignored)) << ignored;
}

// The same disc painted with a colour map as a depth tool paints it (Spectral_r:
// near red), by matplotlib itself.
void WriteColourMappedPng(const std::string& name) {
  const auto heights = DiscHeights(90, 52, 30, 30, 16, 40);
  std::string pgm = "P5 90 52 255\n";
  for (const auto& row : heights)
    for (uint8_t h : row) pgm += static_cast<char>(h * 6);
  WriteFileBytes("NEARNESS.PGM", std::vector<uint8_t>(pgm.begin(), pgm.end()));
  std::string said;
  ASSERT_TRUE(RunCommand(std::string("'") + VELTOR_SYSTEM_PYTHON + "' -c 'import matplotlib, numpy, sys; from PIL import Image; "
                         "near = numpy.asarray(Image.open(\"NEARNESS.PGM\")) / 255; "
                         "Image.fromarray(matplotlib.colormaps[\"Spectral_r\"](near, bytes=True)[:, :, :3]).save(sys.argv[1])' '" +
                             name + "' 2>&1",
                         said))
      << said;
}

struct Row {
  const char* Name;
  std::vector<std::string> Flags;  // veltor-hide's, before DEPTH and OUTPUT
  std::string Keys;                // the same settings at the menu, before H
  std::string PaletteKey;          // the key at the beep
  uint32_t Seed = 0;               // the clock's nanoseconds for the keys road
  std::string Depth = "DEPTH.BMP";
  std::string DepthForKeys = "";   // the depth map the keys road takes, when not Depth itself
  bool Noted = false;              // a value brought within its limits is told
  std::string Told = "";           // standard error, whole, where it must say this
};

class HideKeysRoadTest : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    WriteFileBytes("PT1.BMP", PatternBmp(48, 17));
    std::filesystem::create_directory("tiles");
    WriteFileBytes("tiles/my pattern tile.bmp", PatternBmp(64, 9));
    WriteFileBytes("PT2.BMP", PatternBmp(64, 9));
    // 97 wide: rows padded; the disc off centre, so a flip or a mirror shows.
    WriteFileBytes("DEPTH.BMP", DepthMapBmp(DiscHeights(97, 61, 60, 25, 18, 20)));
    WriteFileBytes("RLE.BMP", DepthMapBmp(DiscHeights(97, 61, 60, 25, 18, 20), true));
    WriteColourMaps();
    WriteDepthPng("DEPTH.PNG");
  }

  // veltor-depthmap's BMP of the picture, for the keys road; the line it prints.
  static std::string ConvertForKeys(const std::string& picture, const std::vector<std::string>& options,
                                    const std::string& bmp) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {picture, bmp});
    const ProcessEnd end = RunProcess(VELTOR_DEPTHMAP, arguments);
    EXPECT_EQ(end.Code, 0) << end.Err;
    return end.Out;
  }


  // Each row through the keys road and through veltor-hide to a BMP, a PNG and a GIF.
  void Check(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.Name);
      const std::string forKeys = row.DepthForKeys.empty() ? row.Depth : row.DepthForKeys;
      const std::vector<uint8_t> expected =
          KeysRoad("CI" + forKeys + "\r" + row.Keys + "H0\r" + row.PaletteKey + "xQ", row.Seed);
      ASSERT_GT(expected.size(), 1078u);
      WriteFileBytes("H.BMP", expected);
      const std::vector<uint8_t> shown = DecodedRgb("H.BMP");
      const size_t pixels = static_cast<size_t>(expected[18] | expected[19] << 8) * (expected[22] | expected[23] << 8);
      ASSERT_EQ(shown.size(), 3 * pixels) << "ImageMagick read H.BMP";

      for (const char* output : {"OUT.bmp", "OUT.png", "OUT.gif"}) {
        std::vector<std::string> arguments = row.Flags;
        arguments.insert(arguments.end(), {row.Depth, output});
        const ProcessEnd end = RunHide(arguments);
        ASSERT_EQ(end.Code, 0) << output << ": " << end.Err;
        EXPECT_EQ(end.Out, "");
        if (!row.Told.empty())
          EXPECT_EQ(end.Err, row.Told);
        else
          EXPECT_EQ(end.Err.empty(), !row.Noted) << end.Err;
        if (std::string(output) == "OUT.bmp")
          EXPECT_TRUE(ReadFileBytes(output) == expected) << "the BMP differs from HIDDEN.BMP";
        else
          EXPECT_TRUE(DecodedRgb(output) == shown) << output << " differs from HIDDEN.BMP in ImageMagick's eyes";
      }
      // Palette colour at 8 bits, as asked; a still GIF has neither loop nor delay to need GIF89a.
      EXPECT_EQ(Identify("OUT.png", "%[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig]"), "3 8");
      const std::vector<uint8_t> gif = ReadFileBytes("OUT.gif");
      EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF87a");
    }
  }
};

TEST_F(HideKeysRoadTest, TheSettingsMeanWhatZRSAndTMean) {
  Check({
      {"defaults", {}, "", "O"},
      {"z-scale 0.5", {"--z-scale", "0.5"}, "Z0.5\r", "O"},
      {"z-scale 3 is 2", {"--z-scale=3"}, "Z3\r", "O", 0, "DEPTH.BMP", "", true},
      {"z-scale 0", {"--z-scale", "0"}, "Z0\r", "O"},
      {"repeat 33", {"--repeat", "33"}, "R33\r", "O"},
      {"repeat $1F is 32", {"--repeat", "$1F"}, "R$1F\r", "O", 0, "DEPTH.BMP", "", true},
      {"repeat 500 is the pattern's width", {"--repeat", "500"}, "R500\r", "O", 0, "DEPTH.BMP", "", true},
      {"left", {"--symmetry", "left"}, "SL", "O"},
      {"right", {"--symmetry", "right"}, "SR", "O"},
      {"symmetric", {"--symmetry", "left", "--symmetry", "symmetric"}, "SS", "O"},
      {"invert", {"--type", "invert"}, "TI", "O"},
      {"invert, right, 0.7", {"--type", "invert", "--symmetry", "right", "--z-scale", "0.7"}, "TISRZ0.7\r", "O"},
  });
}

TEST_F(HideKeysRoadTest, ThePalettesAreTheKeysAtTheBeep) {
  Check({
      {"black", {"--palette", "black"}, "", ""},
      {"colour map", {"--palette", "map:KOR.MAP"}, "CCKOR.MAP\r", "M"},
      {"short colour map", {"--palette", "map:SHORT.MAP"}, "CCSHORT.MAP\r", "M"},
      {"random 3, seed 4242", {"--palette", "random:3", "--seed", "4242"}, "", "3", 4242},
      {"random 8, seed 0", {"--palette", "random:8", "--seed", "0"}, "", "8", 0},
      {"random 0, seed 999999999", {"--seed", "999999999", "--palette", "random:0"}, "", "0", 999999999},
  });
}

TEST_F(HideKeysRoadTest, MapsOfEveryKindAndPatternsOfAnyName) {
  ConvertForKeys("DEPTH.PNG", {}, "DPNG.BMP");
  ConvertForKeys("DEPTH.PNG", {"--depth", "25"}, "D25.BMP");
  ConvertForKeys("DEPTH.PNG", {"--full"}, "DFULL.BMP");
  ConvertForKeys("DEPTH.PNG", {"--reverse"}, "DREV.BMP");
  WriteColourMappedPng("SPECTRAL.PNG");
  // Read along the map, and named on standard error in veltor-depthmap's words.
  const std::string mapped = ConvertForKeys("SPECTRAL.PNG", {}, "DSPEC.BMP");
  const std::string mappedOther = ConvertForKeys("SPECTRAL.PNG", {"--reverse", "--depth", "30"}, "DSPECR.BMP");
  EXPECT_EQ(mapped, "SPECTRAL.PNG: Spectral colour map, red as near (--reverse for the other end): depth map 90 x 52\n");
  EXPECT_EQ(mappedOther, "SPECTRAL.PNG: Spectral colour map, blue as near (as --reverse asks): depth map 90 x 52\n");
  Check({
      {"pattern of its own", {"--pattern", "tiles/my pattern tile.bmp", "--repeat", "60"}, "CPPT2.BMP\rR60\r", "O"},
      {"RLE8 map", {}, "", "O", 0, "RLE.BMP"},
      {"PNG map", {"--symmetry", "left", "--z-scale", "0.6"}, "SLZ0.6\r", "O", 0, "DEPTH.PNG", "DPNG.BMP"},
      {"PNG map, --depth 25", {"--depth", "25"}, "", "O", 0, "DEPTH.PNG", "D25.BMP"},
      {"PNG map, --full at 0.1", {"--full", "--z-scale", "0.1"}, "Z0.1\r", "O", 0, "DEPTH.PNG", "DFULL.BMP"},
      {"PNG map, --reverse at 0.5", {"--reverse", "--z-scale", "0.5"}, "Z0.5\r", "O", 0, "DEPTH.PNG", "DREV.BMP"},
      {"Spectral PNG map", {"--type", "invert"}, "TI", "O", 0, "SPECTRAL.PNG", "DSPEC.BMP", false, "veltor-hide: " + mapped},
      {"Spectral PNG map, --reverse --depth 30", {"--reverse", "--depth", "30"}, "", "O", 0, "SPECTRAL.PNG", "DSPECR.BMP",
       false, "veltor-hide: " + mappedOther},
      // An 8-bit BMP is taken as H takes it: the picture's flags change nothing, and it is said.
      {"8-bit BMP, --reverse --full", {"--reverse", "--full"}, "", "O", 0, "DEPTH.BMP", "", false,
       "veltor-hide: note: DEPTH.BMP is an 8-bit BMP, taken as H takes it: --reverse and --full are for other pictures "
       "(--type invert brings its far parts near)\n"},
  });
}

// With no PT1.BMP where it runs, veltor-hide takes the one veltor's start-up files
// hold (here the build's), as veltor would be started among them.
TEST_F(HideKeysRoadTest, WithoutAPatternHereTheStartUpFilesOneIsTaken) {
  std::filesystem::copy_file(std::filesystem::path(VELTOR_BINARY).parent_path() / "work" / "PT1.BMP", "PT1.BMP",
                             std::filesystem::copy_options::overwrite_existing);
  const std::vector<uint8_t> expected = KeysRoad("CIDEPTH.BMP\rH0\rOxQ");
  std::filesystem::create_directory("elsewhere");
  std::filesystem::rename("DEPTH.BMP", "elsewhere/DEPTH.BMP");
  std::filesystem::current_path("elsewhere");
  const ProcessEnd end = RunHide({"DEPTH.BMP", "OUT.BMP"});
  ASSERT_EQ(end.Code, 0) << end.Err;
  EXPECT_TRUE(ReadFileBytes("OUT.BMP") == expected);
}

}  // namespace
