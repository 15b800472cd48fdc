// A PNG read a row at a time: its header first, then each row as it is needed,
// inflated and unfiltered on the way, so that neither the file nor its pixels are
// ever held whole (an interlaced picture, whose rows come in seven passes, is
// the one exception: its pixels are gathered before the first row is given).
//
// Rows come in the layout stb_image gives the other formats: Channels samples a
// pixel (grey, grey and alpha, RGB, RGBA), 8 bits each or 16 in native order;
// palette colours expanded, grey of fewer bits scaled to 8, a transparent colour
// given alpha 0. Every damage is a Refusal that says what it was.
#pragma once
#include <array>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "depthmap/Inflate.h"
#include "depthmap/PictureSource.h"

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

class PngReader {
 public:
  // Reads the signature and the header chunk, nothing more.
  PngReader(SourceReader& in, std::string_view name);
  ~PngReader();
  // Reads on to the first pixel data: the palette and its transparency.
  void ReadToPixels();
  // The next row, top first.
  const uint8_t* NextRow();

  int Width = 0, Height = 0, Channels = 0;
  bool Sixteen = false;
  // A palette picture's colours as red, green, blue and opacity, for what they tell before its pixels.
  std::vector<std::array<uint8_t, 4>> Palette;

 private:
  [[noreturn]] void Damaged(const std::string& why);
  uint32_t ChunkHeader(uint32_t& kind);
  void ReadChunk(std::vector<uint8_t>& data, uint32_t length);
  static size_t MoreData(void* user, const uint8_t** bytes);
  void ReadFiltered(int width, uint8_t* row, uint8_t* prior);
  void Expand(const uint8_t* packed, int width, uint8_t* out);
  void GatherPasses();

  SourceReader& In;
  std::string Name;
  int Depth = 0, ColourType = 0, SamplesPerPixel = 0, FilterStep = 0;
  bool Interlaced = false;
  bool HasKey = false;
  uint16_t Key[3] = {};         // the transparent colour, in the picture's own values
  uint32_t DataLeft = 0;        // bytes of the pixel data chunk being read
  bool DataEnded = false;       // no more pixel data chunks
  std::unique_ptr<Inflater> Data;
  // Made without touching them (zeros from calloc come as the pages are used), so
  // a picture that claims to be wide and ends at once costs only what it reached.
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  using Bytes = std::unique_ptr<uint8_t, Free>;
  Bytes Current, Prior;  // filtered rows, each after FilterStep zero bytes
  size_t RowBytes = 0;   // of a whole row, without them
  Bytes Out;             // a row as given
  size_t OutBytes = 0;
  Bytes Whole;           // an interlaced picture's pixels
  int RowsGiven = 0;
};
