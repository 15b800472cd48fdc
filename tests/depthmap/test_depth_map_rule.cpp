// The depth-map routine on pictures held in memory: where grey ends and colour
// begins, what the page keeps as it is, and what is refused from the header.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "depthmap/DepthMap.h"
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
      EXPECT_EQ(RefusalFor(picture), "PIC.PPM is in colour: a colour-mapped depth map or a photo, whose brightness is "
                                     "not its depth; save the depth map as grey, or give --colour to use its brightness anyway");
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
      {"P5\n2100 47000\n255\n", "would make a depth map 2048 x 45836"},
      {"", "PIC.PPM is not a picture veltor-depthmap reads"},
      {"GIF89a", "PIC.PPM is a GIF picture whose header veltor-depthmap cannot take"},
      // A Huffman table of 16 x 19 codes: stb_image would write its values past the 256 it holds.
      {std::string("\xff\xd8\xff\xc4\x01\x41\x00", 7) + std::string(16, '\x13') + std::string(304, '\x01'),
       "PIC.PPM is a JPEG whose Huffman tables are damaged"},
      {std::string("\xff\xff\xd8\xff\xc4\x01\x41\x10", 8) + std::string(16, '\x13') + std::string(304, '\x01'),
       "PIC.PPM is a JPEG whose Huffman tables are damaged"},
      // stb_image would read this width into an int past its range.
      {"P5\n# a comment\n 2147483648 1\n255\n", "PIC.PPM is a PNM picture whose header gives a size or maximum of ten digits"},
      // A chunk that claims 2 GiB in a file of a few bytes: a memory bomb.
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x25\0\0\0\x09\x08\0\0\0\0\0\0\0\0"
                   "\x7f\xff\xff\xf0IDATxyz", 44),
       "PIC.PPM needs more memory to decode than veltor-depthmap allows (1024 MiB)"},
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
