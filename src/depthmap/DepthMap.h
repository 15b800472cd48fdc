// A picture made elsewhere (a renderer's depth pass, a depth-estimation tool, a
// grey drawing) turned into a depth map veltor reads: an uncompressed 8-bit BMP
// whose colour number at each pixel is its height, 0 (far) up to N (near).
// veltor-depthmap and the page both call this, so the same picture gives the
// same bytes in both.
//
// The rule, in whole numbers throughout:
//   Decoding: PNG by our own reader (depthmap/PngReader.h), every other kind by
//     stb_image, the first frame. Every channel is taken to 16 bits (an 8-bit
//     value v is v x 257).
//   Transparency: laid on black, each channel c times its opacity a:
//     c = floor((2 c a + 65535) / 131070).
//   Kind: a picture is grey when every pixel's R, G and B lie within
//     GreyTolerance of each other. Else it is painted with a colour map when at
//     least MapShare % of its pixels lie on one of the maps of
//     depthmap/ColourMaps.h (each channel taken back to 8 bits, halves up); of
//     two such maps, the one more pixels lie on, then the one they lie nearer.
//     Any other picture is refused unless Colour is set.
//   Value: a grey (or, with Colour, a colour) pixel's brightness,
//     g = floor((212656 R + 715158 G + 72186 B + 500000) / 1000000), 0..65535,
//     a grey pixel's grey exactly; on a colour map, 257 times its place there
//     (its nearest of the map's colours, 0 the far end, 255 the near end),
//     whether it lies on the map or, as a few JPEG pixels along an edge do, off it.
//     Reverse turns every value v into 65535 - v.
//   Scale: a picture W wide, W > 2048, becomes 2048 wide and
//     H' = max(1, floor((2 x 2048 x H + W) / (2 W))) high. Each new pixel is the
//     area average of the source pixels it covers: its box is W/2048 source
//     pixels wide and H/H' high, each source pixel weighs the area it shares
//     with the box, and the sum is divided by the box's area, halves up.
//   Heights: lo and hi the lowest and highest value of the (scaled) picture;
//     height = floor((2 N (v - lo) + (hi - lo)) / (2 (hi - lo))), a flat
//     picture all 0. Full keeps the levels: height = floor(v / 257).
//   Palette: entry i is grey min(255, floor((2 x 255 x i + T) / (2 T))), T = N,
//     or 255 with Full.
// Every refusal is a Refusal whose message names the picture, says why and what to do.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PictureSource;

constexpr int DepthMapMaxWidth = 2048;
constexpr int DepthMapDefaultHeights = 40;
constexpr int DepthMapMaxHeights = 255;
// Decoded at up to 8 bytes a pixel, a picture this large still fits the page's memory.
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr int64_t PictureMaxPixels = 100'000'000;
#else
// A header of a few bytes may claim that much: under the fuzzer's sanitizers one such
// picture takes longer than its time for an input, and finds no fault a small one does not.
constexpr int64_t PictureMaxPixels = 4'000'000;
#endif
// Its rows are read one at a time, each held in a few buffers of its width: a
// width beyond stb_image's own bound would make those larger than the picture.
constexpr int64_t PictureMaxWidth = int64_t{1} << 24;
// At 8 bits, 8 levels: a grey JPEG's chroma noise stays inside, a colour map does not.
constexpr int GreyTolerance = 8 * 257;

struct DepthMapOptions {
  int Heights = DepthMapDefaultHeights;  // N, 1..255
  bool Full = false;                     // the grey levels themselves, 0..255
  bool Colour = false;                   // take a colour picture's brightness anyway
  bool Reverse = false;                  // the other end near
};

struct DepthMap {
  std::vector<uint8_t> Bytes;  // the BMP
  int Width = 0, Height = 0;
  // How a colour-mapped picture was read ("Spectral colour map, red as near
  // (--reverse for the other end)"); empty for any other.
  std::string Reading;
};

// The depth map of the picture the source holds; the name is for the messages
// ("-" is standard input).
DepthMap MakeDepthMap(PictureSource& source, std::string_view name, const DepthMapOptions& options);
// The BMP of a picture held in memory.
std::vector<uint8_t> DepthMapOfBytes(const uint8_t* bytes, size_t size, std::string_view name,
                                     const DepthMapOptions& options);

// An 8-bit BMP that veltor reads as it stands (signature "BM", uncompressed or
// RLE8, 1 to 2048 wide, stored bottom-up): the page keeps such a file as it is.
bool UsableAsItIs(const uint8_t* bytes, size_t size);
// What keeps an 8-bit BMP from being read as it stands ("2049 pixels wide, more
// than 2048"); empty when nothing does, and for any other file.
std::string NotUsableAsItIs(const uint8_t* bytes, size_t size);
