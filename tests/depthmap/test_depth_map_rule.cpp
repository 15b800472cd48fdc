// The depth-map routine on pictures held in memory: where grey ends and colour
// begins, the sizes it scales to, what the page keeps as it is, and what is
// refused from the header.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "depthmap/DepthMap.h"
#include "depthmap/PngFixture.h"
#include "support/TestSupport.h"

namespace {

// A binary PPM at 16 bits a channel, every pixel given as R, G, B.
std::vector<uint8_t> Ppm16(int width, int height, const std::vector<std::array<int, 3>>& pixels) {
  const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n65535\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  for (const auto& pixel : pixels)
    for (int value : pixel) bytes.insert(bytes.end(), {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
  return bytes;
}

std::string RefusalFor(const std::vector<uint8_t>& picture, const DepthMapOptions& options = {}) {
  return RefusalOf([&] { DepthMapOfBytes(picture.data(), picture.size(), "PIC.PPM", options); }).Message;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A binary PGM of the given size, a ramp across.
std::vector<uint8_t> Pgm(int width, int height) {
  std::vector<uint8_t> bytes = Bytes("P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n");
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bytes.push_back(static_cast<uint8_t>(x * 255 / width));
  return bytes;
}

int32_t Field(const std::vector<uint8_t>& bmp, size_t at) {
  return static_cast<int32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | static_cast<uint32_t>(bmp[at + 3]) << 24);
}

// The heights of a depth map, top row first.
std::vector<std::vector<int>> Heights(const std::vector<uint8_t>& bmp) {
  const int width = Field(bmp, 18), height = Field(bmp, 22), padded = (width + 3) / 4 * 4;
  std::vector<std::vector<int>> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rows[static_cast<size_t>(y)].push_back(bmp[1078 + static_cast<size_t>((height - 1 - y) * padded + x)]);
  return rows;
}

}  // namespace

TEST(DepthMapRule, GreyWithinTheToleranceColourBeyondIt) {
  struct Case {
    std::array<int, 3> Pixel;
    bool Grey;
  } cases[] = {
      {{30000, 30000, 30000}, true},
      {{30000 + GreyTolerance, 30000, 30000}, true},
      {{30000, 30000, 30000 - GreyTolerance}, true},
      {{30000 + GreyTolerance + 1, 30000, 30000}, false},
      {{30000, 30000 + GreyTolerance + 1, 30000}, false},
      {{30000 + GreyTolerance / 2 + 1, 30000, 30000 - GreyTolerance / 2 - 1}, false},  // red against blue
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Pixel[0]) + " " + std::to_string(c.Pixel[1]) + " " + std::to_string(c.Pixel[2]));
    // One pixel out of six is enough to make a picture colour.
    const std::vector<uint8_t> picture = Ppm16(3, 2, {{0, 0, 0}, {9000, 9000, 9000}, c.Pixel, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    if (c.Grey) {
      EXPECT_EQ(DepthMapOfBytes(picture.data(), picture.size(), "PIC.PPM", {}).size(), 1078u + 2 * 4);
    } else {
      EXPECT_EQ(RefusalFor(picture), "PIC.PPM is in colour and painted with no colour map veltor-depthmap knows "
                                     "(Spectral, inferno, magma, plasma, viridis, cividis, turbo): save a depth map as grey "
                                     "(Depth Anything V2: --pred-only --grayscale; MiDaS: --grayscale), or for a photo give "
                                     "--colour to take its brightness as the depth");
      DepthMapOptions colour;
      colour.Colour = true;
      EXPECT_EQ(DepthMapOfBytes(picture.data(), picture.size(), "PIC.PPM", colour).size(), 1078u + 2 * 4);
    }
  }
}

TEST(DepthMapRule, RefusedFromTheHeaderBeforeAnyPixel) {
  // Headers alone: the pixels they promise are not there, so only the header can refuse them.
  struct Case {
    std::string Header;
    std::string Says;
  } cases[] = {
      {"P5\n10001 10000\n255\n", "PIC.PPM is 10001 x 10000 pixels, more than the 100 megapixels"},
      {"P5\n100 40000\n255\n", "PIC.PPM would make a depth map 100 x 40000, more than the 32767 rows veltor takes"},
      {"P5\n16777217 1\n255\n", "PIC.PPM is 16777217 x 1 pixels, wider than the 16777216 pixels veltor-depthmap takes"},
      {"P5\n2100 47000\n255\n", "would make a depth map 2048 x 45836"},
      {"", "PIC.PPM is not a picture veltor-depthmap reads"},
      {"GIF89a", "PIC.PPM is a GIF picture whose header veltor-depthmap cannot take"},
      // A Huffman table of 16 x 19 codes: stb_image would write its values past the 256 it holds.
      {std::string("\xff\xd8\xff\xc4\x01\x41\x00", 7) + std::string(16, '\x13') + std::string(304, '\x01'),
       "PIC.PPM is a JPEG whose Huffman tables are damaged"},
      {std::string("\xff\xff\xd8\xff\xc4\x01\x41\x10", 8) + std::string(16, '\x13') + std::string(304, '\x01'),
       "PIC.PPM is a JPEG whose Huffman tables are damaged"},
      // Exactly one code too many; the same table of 256 codes is let through to the decoder.
      {std::string("\xff\xd8\xff\xc4\x01\x14\x00\x01\x02\x04\x08\x10\x20\x40\x80\x02", 16) + std::string(7, '\0') +
           std::string(257, '\x05'),
       "PIC.PPM is a JPEG whose Huffman tables are damaged"},
      {std::string("\xff\xd8\xff\xc4\x01\x13\x00\x01\x02\x04\x08\x10\x20\x40\x80\x01", 16) + std::string(7, '\0') +
           std::string(256, '\x05'),
       "PIC.PPM is a JPEG picture whose header veltor-depthmap cannot take (\"bad code lengths\")"},
      // A table whose counts the file's end cuts: stb_image reads on in zeros, with too many codes counted already.
      {std::string("\xff\xd8\xff\xc4\x00\x30\x00\x90\x90", 9), "PIC.PPM is a JPEG whose Huffman tables are damaged"},
      // A table past the first scan, where the walk finds it after the entropy-coded data (FF 00 is data).
      {std::string("\xff\xd8\xff\xda\x00\x02\x12\xff\x00\x34\xff\xd0\x56\xff\xc4\x01\x41\x00", 18) +
           std::string(16, '\x13') + std::string(304, '\x01'),
       "PIC.PPM is a JPEG whose Huffman tables are damaged"},
      // stb_image would read these into an int past its range.
      {"P5\n# a comment\n 2147483648 1\n255\n", "PIC.PPM is a PNM picture whose header gives a size or maximum of ten digits"},
      {"P5\n1 1\n1000000000\n", "PIC.PPM is a PNM picture whose header gives a size or maximum of ten digits"},
      // A chunk that claims 2 GiB in a file of a few bytes is read a piece at a time: what is there is damaged.
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x25\0\0\0\x09\x08\0\0\0\0\0\0\0\0"
                   "\x7f\xff\xff\xf0IDATxyz", 44),
       "PIC.PPM could not be decoded (its compressed data does not begin as zlib data does)"},
      // Past the end of a file that has no picture: no advice to scale it down.
      {std::string("\xff") + std::string(4000, '\0'), "PIC.PPM is a JPEG picture whose header veltor-depthmap cannot take (\"no SOI\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Header);
    const std::string message = RefusalFor(std::vector<uint8_t>(c.Header.begin(), c.Header.end()));
    EXPECT_NE(message.find(c.Says), std::string::npos) << message;
  }
  // 4096 x 20000 becomes 2048 x 10000: within the rows, so its missing pixels are what is wrong.
  const std::string header = "P5\n4096 20000\n255\n";
  EXPECT_NE(RefusalFor(std::vector<uint8_t>(header.begin(), header.end())).find("could not be decoded"), std::string::npos);
}

TEST(DepthMapRule, AJpegScanThatUsesATableTheFileDoesNotGiveIsRefused) {
  // A 1 x 1 JPEG: its frame (baseline or progressive) of 1, 3 or 4 components, the tables given (class and
  // id, one code each), one scan of its first components (one unless told) with the tables it names (DC id, AC id).
  const auto jpeg = [](int frame, std::vector<int> tables, int start, int end, int bits, int components = 1, int uses = 0x00,
                       int scanned = 1) {
    std::string bytes = std::string("\xff\xd8\xff", 3) + static_cast<char>(frame) + '\0' + static_cast<char>(8 + 3 * components) +
                        std::string("\x08\x00\x01\x00\x01", 5) + static_cast<char>(components);
    for (int c = 1; c <= components; ++c) bytes += std::string(1, static_cast<char>(c)) + std::string("\x11\x00", 2);
    for (int table : tables)
      bytes += std::string("\xff\xc4\x00\x14", 4) + static_cast<char>(table) + '\x01' + std::string(15, '\0') + '\0';
    bytes += std::string("\xff\xda\x00", 3) + static_cast<char>(6 + 2 * scanned) + static_cast<char>(scanned);
    for (int c = 1; c <= scanned; ++c) bytes += std::string(1, static_cast<char>(c)) + static_cast<char>(uses);
    bytes += std::string(1, static_cast<char>(start)) + static_cast<char>(end) + static_cast<char>(bits);
    return Bytes(bytes + std::string("\x00\xff\xd9", 3));
  };
  const std::string missing = "PIC.PPM is a JPEG whose Huffman tables are damaged (a scan uses a table the file does not give)";
  struct Case {
    const char* What;
    std::vector<uint8_t> Picture;
    bool Refused;
  } cases[] = {
      {"baseline, no AC table", jpeg(0xC0, {0x00}, 0, 63, 0), true},
      {"baseline, no DC table", jpeg(0xC0, {0x10}, 0, 63, 0), true},
      {"baseline, the AC table given with another id", jpeg(0xC0, {0x00, 0x11}, 0, 63, 0), true},
      {"baseline, both", jpeg(0xC0, {0x00, 0x10}, 0, 63, 0), false},
      {"progressive DC scan, its table alone", jpeg(0xC2, {0x00}, 0, 0, 0x00), false},
      {"progressive DC scan, no DC table", jpeg(0xC2, {0x10}, 0, 0, 0x00), true},
      {"progressive DC refinement, no code read", jpeg(0xC2, {}, 0, 0, 0x10), false},
      {"progressive AC scan, no AC table", jpeg(0xC2, {0x00}, 1, 63, 0x00), true},
      {"progressive AC refinement, its table alone", jpeg(0xC2, {0x10}, 1, 63, 0x10), false},
      {"a scan header stb_image refuses itself", jpeg(0xC0, {0x00}, 1, 63, 0), false},
      {"three components, no AC table", jpeg(0xC0, {0x00}, 0, 63, 0, 3), true},
      {"four components, no AC table", jpeg(0xC0, {0x00}, 0, 63, 0, 4), true},
      {"four components, both", jpeg(0xC0, {0x00, 0x10}, 0, 63, 0, 4), false},
      {"four components in one scan, no AC table", jpeg(0xC0, {0x00}, 0, 63, 0, 4, 0x00, 4), true},
      {"four components in one scan, both", jpeg(0xC0, {0x00, 0x10}, 0, 63, 0, 4, 0x00, 4), false},
      {"three components in one scan, no DC table", jpeg(0xC0, {0x10}, 0, 63, 0, 3, 0x00, 3), true},
      {"the tables of id 3, both given", jpeg(0xC0, {0x03, 0x13}, 0, 63, 0, 1, 0x33), false},
      {"the DC table of id 3 not given", jpeg(0xC0, {0x00, 0x13}, 0, 63, 0, 1, 0x33), true},
      {"the AC table of id 3 not given", jpeg(0xC0, {0x03, 0x10}, 0, 63, 0, 1, 0x33), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::string message;  // none when the picture is taken
    try {
      DepthMapOfBytes(c.Picture.data(), c.Picture.size(), "PIC.PPM", {});
    } catch (const Refusal& refusal) {
      message = refusal.Message;
    }
    EXPECT_EQ(message.find(missing) != std::string::npos, c.Refused) << message;
  }
}

// An 8-bit BMP that is not kept says why, for the page's refusal; other files need no reason.
TEST(DepthMapRule, EightBitBmpsVeltorReadsAreKeptAsTheyAre) {
  struct Case {
    const char* What;
    BmpFixture Fixture;
    bool Kept;
    const char* Why;
  } cases[] = {
      {"8-bit, 2048 wide", {.Width = 2048, .Height = 1, .Pixels = {}}, true, ""},
      {"8-bit RLE8", {.Width = 16, .Height = 1, .Compression = 1, .Pixels = {}}, true, ""},
      {"8-bit, 2049 wide", {.Width = 2049, .Height = 1, .Pixels = {}}, false, "2049 pixels wide, more than 2048"},
      {"24-bit", {.BitCount = 24, .Width = 4, .Height = 1, .PaletteEntries = 0, .Pixels = {}}, false, ""},
      {"4-bit", {.BitCount = 4, .Width = 4, .Height = 1, .PaletteEntries = 16, .Pixels = {}}, false, ""},
      {"8-bit RLE4", {.Width = 4, .Height = 1, .Compression = 2, .Pixels = {}}, false,
       "compression 2, neither none nor RLE8"},
      {"top row first", {.Width = 4, .Height = -1, .Pixels = {}}, false, "stored top-down"},
      {"one column", {.Width = 1, .Height = 1, .Pixels = {}}, true, ""},
      {"no columns", {.Width = 0, .Height = 1, .Pixels = {}}, false, "a width of 0"},
      {"no rows", {.Width = 4, .Height = 0, .Pixels = {}}, false, "no rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::vector<uint8_t> bytes = MakeBmp(c.Fixture);
    EXPECT_EQ(UsableAsItIs(bytes.data(), bytes.size()), c.Kept);
    EXPECT_EQ(NotUsableAsItIs(bytes.data(), bytes.size()), c.Why);
  }
  const std::vector<uint8_t> notBmp = {'B', 'N', 0, 0};
  EXPECT_FALSE(UsableAsItIs(notBmp.data(), notBmp.size()));
}

TEST(DepthMapRule, WidePicturesScaleToTheRoundedHeight) {
  struct Case {
    int Width, Height, MadeWidth, MadeHeight;
  } cases[] = {
      {5000, 1, 2048, 1},       // under half a row scaled: still one row
      {3000, 1000, 2048, 683},  // 682.67 rows, rounded
      {2049, 3, 2048, 3},
      {2048, 5, 2048, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    const std::vector<uint8_t> picture = Pgm(c.Width, c.Height);
    const std::vector<uint8_t> map = DepthMapOfBytes(picture.data(), picture.size(), "PIC.PGM", {});
    EXPECT_EQ(Field(map, 18), c.MadeWidth);
    EXPECT_EQ(Field(map, 22), c.MadeHeight);
    EXPECT_EQ(map.size(), 1078u + static_cast<size_t>(c.MadeWidth) * static_cast<size_t>(c.MadeHeight));
  }
}

TEST(DepthMapRule, ColourIsRefusedAtAnyWidth) {
  // Red and blue stripes: on no colour map, and wider than 2048, so scaled.
  std::vector<std::array<int, 3>> pixels;
  for (int i = 0; i < 3000 * 2; ++i) pixels.push_back(i % 2 ? std::array<int, 3>{65535, 0, 0} : std::array<int, 3>{0, 0, 65535});
  const std::vector<uint8_t> picture = Ppm16(3000, 2, pixels);
  EXPECT_NE(RefusalFor(picture).find("PIC.PPM is in colour and painted with no colour map"), std::string::npos);
  DepthMapOptions colour;
  colour.Colour = true;
  EXPECT_EQ(Field(DepthMapOfBytes(picture.data(), picture.size(), "PIC.PPM", colour), 18), 2048);
}

TEST(DepthMapRule, ReverseTurnsTheHeightsOfAnyPicture) {
  const std::vector<uint8_t> grey = Bytes(std::string("P5\n4 1\n255\n\x0a\x14\x32\xc8", 15));
  DepthMapOptions reverse;
  reverse.Reverse = true;
  EXPECT_EQ(Heights(DepthMapOfBytes(grey.data(), grey.size(), "PIC.PGM", {})), (std::vector<std::vector<int>>{{0, 2, 8, 40}}));
  EXPECT_EQ(Heights(DepthMapOfBytes(grey.data(), grey.size(), "PIC.PGM", reverse)),
            (std::vector<std::vector<int>>{{40, 38, 32, 0}}));
  reverse.Full = true;
  EXPECT_EQ(Heights(DepthMapOfBytes(grey.data(), grey.size(), "PIC.PGM", reverse)),
            (std::vector<std::vector<int>>{{245, 235, 205, 55}}));
}

TEST(DepthMapRule, BmpsStoredTopRowFirstAreTakenAsTheOthersAre) {
  struct Case {
    const char* What;
    uint16_t BitCount;
    int PaletteEntries;
    std::vector<uint8_t> BottomRowFirst, TopRowFirst;  // two rows of three pixels, padded
  } cases[] = {
      {"8-bit", 8, 256, {10, 20, 30, 0, 90, 60, 0, 0}, {90, 60, 0, 0, 10, 20, 30, 0}},
      {"24-bit", 24, 0,
       {10, 10, 10, 20, 20, 20, 30, 30, 30, 0, 0, 0, 90, 90, 90, 60, 60, 60, 0, 0, 0, 0, 0, 0},
       {90, 90, 90, 60, 60, 60, 0, 0, 0, 0, 0, 0, 10, 10, 10, 20, 20, 20, 30, 30, 30, 0, 0, 0}},
  };
  DepthMapOptions colour;
  colour.Colour = true;  // the fixture's palette is in colour
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::vector<uint8_t> bottomUp = MakeBmp({.BitCount = c.BitCount, .Width = 3, .Height = 2, .PaletteEntries = c.PaletteEntries,
                                                   .Pixels = c.BottomRowFirst});
    const std::vector<uint8_t> topDown = MakeBmp({.BitCount = c.BitCount, .Width = 3, .Height = -2, .PaletteEntries = c.PaletteEntries,
                                                  .Pixels = c.TopRowFirst});
    const auto made = Heights(DepthMapOfBytes(bottomUp.data(), bottomUp.size(), "PIC.BMP", colour));
    EXPECT_EQ(Heights(DepthMapOfBytes(topDown.data(), topDown.size(), "PIC.BMP", colour)), made);
    EXPECT_EQ(made[0][1] > made[1][1], c.BitCount == 24);  // the rows kept in their order, not flipped
  }
}

TEST(DepthMapRule, TheDecodersMemoryIsGivenBackAfterEveryPicture) {
  // A header that makes the decoder take 600 MB before it finds no pixels: had
  // the first not been given back, the next would not fit the budget.
  const std::vector<uint8_t> empty = Bytes("P6\n10000 10000\n65535\n");
  const std::string first = RefusalFor(empty);
  EXPECT_NE(first.find("could not be decoded"), std::string::npos) << first;
  for (int again = 0; again < 3; ++again) EXPECT_EQ(RefusalFor(empty), first);
  const std::vector<uint8_t> sound = Pgm(40, 30);
  for (int again = 0; again < 100; ++again)
    ASSERT_EQ(DepthMapOfBytes(sound.data(), sound.size(), "PIC.PGM", {}).size(), 1078u + 40 * 30);
}

TEST(DepthMapRule, EightBitColoursCountAsTheirSixteenBitSelves) {
  // Colours of every kind; the brightness of an 8-bit value v is that of v x 257 at 16 bits, exactly.
  std::vector<std::array<int, 3>> pixels;
  std::string eight = "P6\n64 4\n255\n";
  uint32_t state = 12345;
  for (int i = 0; i < 64 * 4; ++i) {
    std::array<int, 3> pixel;
    for (int& value : pixel) state = state * 1103515245 + 12345, value = static_cast<int>(state >> 16) & 255;
    pixels.push_back({pixel[0] * 257, pixel[1] * 257, pixel[2] * 257});
    for (int value : pixel) eight += static_cast<char>(value);
  }
  const std::vector<uint8_t> narrow = Bytes(eight), wide = Ppm16(64, 4, pixels);
  DepthMapOptions options;
  options.Colour = true;
  options.Heights = 255;
  EXPECT_EQ(DepthMapOfBytes(narrow.data(), narrow.size(), "PIC.PPM", options),
            DepthMapOfBytes(wide.data(), wide.size(), "PIC.PPM", options));
  options.Heights = DepthMapDefaultHeights, options.Full = true;
  EXPECT_EQ(DepthMapOfBytes(narrow.data(), narrow.size(), "PIC.PPM", options),
            DepthMapOfBytes(wide.data(), wide.size(), "PIC.PPM", options));
}

TEST(DepthMapRule, EightBitPixelsWithAlphaCountAsTheirSixteenBitSelves) {
  // Grey and alpha, and RGBA, of every opacity: each 8-bit sample v is v x 257 at 16 bits, laid on black alike.
  for (const int channels : {2, 4}) {
    SCOPED_TRACE(channels);
    const int width = 61, height = 3;
    std::vector<std::vector<uint8_t>> narrow, wide;
    uint32_t state = 99;
    for (int y = 0; y < height; ++y) {
      narrow.push_back({0}), wide.push_back({0});
      for (int i = 0; i < width * channels; ++i) {
        state = state * 1103515245 + 12345;
        const auto value = static_cast<uint8_t>(state >> 16);
        narrow.back().push_back(value);
        wide.back().insert(wide.back().end(), {value, value});
      }
    }
    const uint8_t type = channels == 2 ? 4 : 6;
    const std::vector<uint8_t> eight = png_fixture::Picture(png_fixture::Header(width, height, 8, type), narrow),
                               sixteen = png_fixture::Picture(png_fixture::Header(width, height, 16, type), wide);
    DepthMapOptions options;
    options.Colour = true;
    options.Heights = 255;
    EXPECT_EQ(DepthMapOfBytes(eight.data(), eight.size(), "PIC.PNG", options),
              DepthMapOfBytes(sixteen.data(), sixteen.size(), "PIC.PNG", options));
  }
}
