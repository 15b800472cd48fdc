#include "depthmap/DepthMap.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "bmp/BmpFields.h"
#include "bmp/PictureLimits.h"
#include "depthmap/PictureDecoder.h"
#include "pc/ByteFile.h"
#include "pc/RunError.h"

namespace {

// The picture's bytes as stb_image asks for them: from an open file or from memory.
struct PictureSource {
  ByteFile* File = nullptr;
  const uint8_t* Bytes = nullptr;
  size_t Size = 0, At = 0;
  bool ReadPastEnd = false;  // the decoder asked for bytes the picture does not have
};

int ReadSome(void* user, char* data, int size) {
  auto* source = static_cast<PictureSource*>(user);
  int count = 0;
  if (source->File) {
    const int64_t left = source->File->Size() - source->File->Position();
    count = static_cast<int>(std::min<int64_t>(size, std::max<int64_t>(left, 0)));
    source->File->Read(data, static_cast<size_t>(count));
  } else {
    count = static_cast<int>(std::min(static_cast<size_t>(size), source->Size - source->At));
    std::copy_n(source->Bytes + source->At, count, data);
    source->At += static_cast<size_t>(count);
  }
  if (count == 0 && size > 0) source->ReadPastEnd = true;
  return count;
}

void SkipSome(void* user, int count) {
  auto* source = static_cast<PictureSource*>(user);
  if (source->File) {
    source->File->Seek(std::min(source->File->Position() + count, source->File->Size()));
    return;
  }
  source->At += std::min(static_cast<size_t>(count), source->Size - source->At);
}

int AtEnd(void* user) {
  auto* source = static_cast<PictureSource*>(user);
  return source->File ? source->File->AtEnd() : source->At >= source->Size;
}

void Rewind(PictureSource& source) {
  source.ReadPastEnd = false;
  if (source.File)
    source.File->Seek(0);
  else
    source.At = 0;
}

const stbi_io_callbacks Callbacks = {ReadSome, SkipSome, AtEnd};

struct Decoded {
  int Width = 0, Height = 0, Channels = 0;
  bool Sixteen = false;
  void* Pixels = nullptr;  // Channels values a pixel, 8 or 16 bits each, top row first
  ~Decoded() { stbi_image_free(Pixels); }
};

// The height of the depth map of a picture width x height: scaled down with its width.
int64_t ScaledHeight(int64_t width, int64_t height) {
  if (width <= DepthMapMaxWidth) return height;
  return std::max<int64_t>(1, (2 * DepthMapMaxWidth * height + width) / (2 * width));
}

// The first bytes of a picture, to name its kind when stb_image refuses its header.
const char* KindOf(const uint8_t* start, size_t size) {
  const auto begins = [&](std::string_view signature) {
    return size >= signature.size() && std::equal(signature.begin(), signature.end(), start, [](char a, uint8_t b) {
             return static_cast<uint8_t>(a) == b;
           });
  };
  if (begins("\x89PNG\r\n\x1a\n")) return "PNG";
  if (begins("\xff\xd8\xff")) return "JPEG";
  if (begins("GIF8")) return "GIF";
  if (begins("BM")) return "BMP";
  return nullptr;
}

[[noreturn]] void RefuseSize(std::string_view name, int64_t width, int64_t height) {
  Refuse(std::string(name) + " is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, more than the " + std::to_string(PictureMaxPixels / 1'000'000) +
         " megapixels veltor-depthmap takes: scale it down first, e.g. with ImageMagick: convert '" +
         std::string(name) + "' -resize 2048x depth.png");
}

// stb_image refuses a PNG header of too many pixels itself; its size is told all the same.
[[noreturn]] void RefuseHeader(PictureSource& source, std::string_view name) {
  Rewind(source);
  uint8_t start[24] = {};
  const int got = ReadSome(&source, reinterpret_cast<char*>(start), sizeof start);
  const char* kind = KindOf(start, static_cast<size_t>(got));
  const auto big32 = [&](int at) {
    return int64_t{start[at]} << 24 | int64_t{start[at + 1]} << 16 | int64_t{start[at + 2]} << 8 | start[at + 3];
  };
  // Each side below 2^32, so the product cannot overflow 64 bits.
  if (kind && std::string_view(kind) == "PNG" && got == 24 && big32(16) > 0 && big32(20) > PictureMaxPixels / big32(16))
    RefuseSize(name, big32(16), big32(20));
  if (kind)
    Refuse(std::string(name) + " is a " + kind + " picture whose header veltor-depthmap cannot take (a kind it does "
           "not decode, or damaged): save it again as a plain PNG, e.g. with ImageMagick: convert '" +
           std::string(name) + "' depth.png");
  Refuse(std::string(name) + " is not a picture veltor-depthmap reads (PNG, JPEG, BMP, GIF, TGA or PNM): "
         "save it as a PNG first, e.g. with ImageMagick: convert '" + std::string(name) + "' depth.png");
}

// stb_image takes a JPEG's Huffman table of more than 256 codes and writes past its
// tables. Every place its marker reader could take for a table is checked first:
// each FF C4 wherever it stands, its tables walked as stb_image walks them.
bool HuffmanTablesSound(PictureSource& source) {
  Rewind(source);
  std::vector<uint8_t> bytes;
  char chunk[65536];
  for (int got; (got = ReadSome(&source, chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
  const auto at = [&](size_t i) { return i < bytes.size() ? bytes[i] : 0; };
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != 0xFF || bytes[i + 1] != 0xC4) continue;
    int64_t left = (at(i + 2) << 8 | at(i + 3)) - 2;
    for (size_t table = i + 4; left > 0 && table < bytes.size();) {
      int codes = 0;
      for (size_t k = 1; k <= 16; ++k) codes += at(table + k);
      if (codes > 256) return false;
      table += 17 + static_cast<size_t>(codes);
      left -= 17 + codes;
    }
  }
  return true;
}

// stb_image reads a PNM's width, height and maximum into an int without a bound;
// each may have nine digits at most here. Its own way over blanks and comments.
bool PnmNumbersSound(PictureSource& source) {
  Rewind(source);
  char c = 0;
  const auto next = [&] { return ReadSome(&source, &c, 1) == 1; };
  if (!next() || !next()) return true;  // "P5" or "P6"
  bool more = next();
  for (int number = 0; number < 3 && more; ++number) {
    while (more && (std::isspace(static_cast<unsigned char>(c)) || c == '#')) {
      while (more && std::isspace(static_cast<unsigned char>(c))) more = next();
      if (c == '#')
        while (more && c != '\r' && c != '\n') more = next();
    }
    int digits = 0;
    while (more && c >= '0' && c <= '9') ++digits, more = next();
    if (digits > 9) return false;
  }
  return true;
}

// Everything that can be told from the header is checked before a pixel is decoded.
void CheckPictureSize(PictureSource& source, std::string_view name, Decoded& picture) {
  // Its header read already takes the tables in. stb_image takes FF, any number of
  // FF more, then D8, for the start of a JPEG.
  char first = 0;
  const bool jpeg = ReadSome(&source, &first, 1) == 1 && static_cast<uint8_t>(first) == 0xFF;
  if (jpeg && !HuffmanTablesSound(source))
    Refuse(std::string(name) + " is a JPEG whose Huffman tables are damaged (more codes than a table holds): "
           "open it in an image editor and save it again as a PNG");
  Rewind(source);
  char start[2] = {};
  const bool pnm = ReadSome(&source, start, 2) == 2 && start[0] == 'P' && (start[1] == '5' || start[1] == '6');
  if (pnm && !PnmNumbersSound(source))
    Refuse(std::string(name) + " is a PNM picture whose header gives a size or maximum of ten digits or more: "
           "it is damaged; save it again as a PNG");
  Rewind(source);
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_callbacks(&Callbacks, &source, &width, &height, &channels) || width < 1 || height < 1)
    RefuseHeader(source, name);
  if (static_cast<int64_t>(width) * height > PictureMaxPixels) RefuseSize(name, width, height);
  const int64_t rows = ScaledHeight(width, height);
  if (rows > MaxRowCount)
    Refuse(std::string(name) + " would make a depth map " + std::to_string(std::min(width, DepthMapMaxWidth)) +
           " x " + std::to_string(rows) + ", more than the " + std::to_string(MaxRowCount) +
           " rows veltor takes: crop it to a shorter picture first");
  Rewind(source);
  picture.Sixteen = stbi_is_16_bit_from_callbacks(&Callbacks, &source) != 0;
  Rewind(source);
}

void Decode(PictureSource& source, std::string_view name, Decoded& picture) {
  CheckPictureSize(source, name, picture);
  if (picture.Sixteen)
    picture.Pixels = stbi_load_16_from_callbacks(&Callbacks, &source, &picture.Width, &picture.Height,
                                                 &picture.Channels, 0);
  else
    picture.Pixels = stbi_load_from_callbacks(&Callbacks, &source, &picture.Width, &picture.Height,
                                              &picture.Channels, 0);
  // stb_image fills some pictures that end too early with whatever memory held: those are refused too.
  if (!picture.Pixels && std::string_view(stbi_failure_reason()) == "outofmem")
    Refuse(std::string(name) + " needs more memory to decode than veltor-depthmap allows (" +
           std::to_string(DecoderBudget >> 20) + " MiB): it is damaged, or too large; scale it down first");
  if (!picture.Pixels || source.ReadPastEnd)
    Refuse(std::string(name) + " could not be decoded (" +
           (picture.Pixels ? "the file ends before its last pixel" : stbi_failure_reason()) +
           "): it may be damaged or cut short; open it in an image editor and save it again as a PNG");
}

// Channel k of pixel i at 16 bits.
uint32_t Sample(const Decoded& picture, size_t i, int k) {
  const size_t at = i * static_cast<size_t>(picture.Channels) + static_cast<size_t>(k);
  if (picture.Sixteen) return static_cast<const uint16_t*>(picture.Pixels)[at];
  return static_cast<const uint8_t*>(picture.Pixels)[at] * 257u;
}

// On black: a channel times the pixel's opacity, halves up.
uint32_t OnBlack(uint32_t channel, uint32_t alpha) {
  return static_cast<uint32_t>((2ull * channel * alpha + 65535) / 131070);
}

// One row's brightness at 16 bits; false when a pixel is in colour.
bool GreyRow(const Decoded& picture, int y, std::vector<uint32_t>& grey) {
  const bool hasAlpha = picture.Channels == 2 || picture.Channels == 4;
  const bool hasColour = picture.Channels >= 3;
  bool allGrey = true;
  const size_t first = static_cast<size_t>(y) * static_cast<size_t>(picture.Width);
  if (picture.Channels == 1) {  // grey already, and the brightness of grey is the grey itself
    for (int x = 0; x < picture.Width; ++x) grey[static_cast<size_t>(x)] = Sample(picture, first + static_cast<size_t>(x), 0);
    return true;
  }
  for (int x = 0; x < picture.Width; ++x) {
    const size_t i = first + static_cast<size_t>(x);
    uint32_t r = Sample(picture, i, 0), g = r, b = r;
    if (hasColour) g = Sample(picture, i, 1), b = Sample(picture, i, 2);
    if (hasAlpha) {
      const uint32_t alpha = Sample(picture, i, picture.Channels - 1);
      r = OnBlack(r, alpha), g = OnBlack(g, alpha), b = OnBlack(b, alpha);
    }
    const uint32_t most = std::max({r, g, b}), least = std::min({r, g, b});
    if (most - least > GreyTolerance) allGrey = false;
    grey[static_cast<size_t>(x)] =
        static_cast<uint32_t>((212656ull * r + 715158ull * g + 72186ull * b + 500000) / 1000000);
  }
  return allGrey;
}

[[noreturn]] void RefuseColour(std::string_view name) {
  Refuse(std::string(name) + " is in colour: a colour-mapped depth map or a photo, whose brightness is not its depth; "
         "save the depth map as grey, or give --colour to use its brightness anyway");
}

// Where source pixel i of a line `from` long falls on a line `to` long (to < from):
// its first new pixel and the share of it there, out of `to`; the rest goes to the next.
struct Share {
  int First;
  int64_t Weight;
};
std::vector<Share> Shares(int64_t from, int64_t to) {
  std::vector<Share> shares(static_cast<size_t>(from));
  for (int64_t i = 0; i < from; ++i) {
    // In units of 1/to of a source pixel, pixel i spans [i to, (i+1) to), new pixel o [o from, (o+1) from).
    const int64_t first = i * to / from;
    shares[static_cast<size_t>(i)] = {static_cast<int>(first), std::min((i + 1) * to, (first + 1) * from) - i * to};
  }
  return shares;
}

// The picture's brightness, scaled to at most 2048 wide by area averages: every
// source pixel adds its grey times the area it shares with each new pixel.
std::vector<uint16_t> Brightness(const Decoded& picture, std::string_view name, bool colourTaken, int& width,
                                 int& height) {
  const int64_t sourceWidth = picture.Width, sourceHeight = picture.Height;
  width = static_cast<int>(std::min<int64_t>(sourceWidth, DepthMapMaxWidth));
  height = static_cast<int>(ScaledHeight(sourceWidth, sourceHeight));
  std::vector<uint16_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::vector<uint32_t> grey(static_cast<size_t>(sourceWidth));
  const bool scaled = sourceWidth > width;
  if (!scaled) {
    for (int y = 0; y < height; ++y) {
      if (!GreyRow(picture, y, grey) && !colourTaken) RefuseColour(name);
      std::copy(grey.begin(), grey.end(), out.begin() + static_cast<ptrdiff_t>(y) * width);
    }
    return out;
  }
  const std::vector<Share> across = Shares(sourceWidth, width), down = Shares(sourceHeight, height);
  const int64_t area = sourceWidth * sourceHeight;  // a new pixel's box, in those units
  std::vector<int64_t> row(static_cast<size_t>(width) + 1), sums(2 * (static_cast<size_t>(width) + 1));
  int low = 0;  // the new row sums[0..width] stands for; the next one follows it
  auto finish = [&](int y) {
    for (int x = 0; x < width; ++x)
      out[static_cast<size_t>(y) * width + x] = static_cast<uint16_t>((2 * sums[static_cast<size_t>(x)] + area) / (2 * area));
    std::copy(sums.begin() + width + 1, sums.end(), sums.begin());
    std::fill(sums.begin() + width + 1, sums.end(), 0);
  };
  for (int64_t j = 0; j < sourceHeight; ++j) {
    if (!GreyRow(picture, static_cast<int>(j), grey) && !colourTaken) RefuseColour(name);
    std::fill(row.begin(), row.end(), 0);
    for (int64_t i = 0; i < sourceWidth; ++i) {
      const Share& share = across[static_cast<size_t>(i)];
      const int64_t g = grey[static_cast<size_t>(i)];
      row[static_cast<size_t>(share.First)] += g * share.Weight;
      row[static_cast<size_t>(share.First) + 1] += g * (width - share.Weight);
    }
    const Share& share = down[static_cast<size_t>(j)];
    while (low < share.First) finish(low++);
    for (int x = 0; x < width; ++x) {
      sums[static_cast<size_t>(x)] += row[static_cast<size_t>(x)] * share.Weight;
      sums[static_cast<size_t>(width) + 1 + x] += row[static_cast<size_t>(x)] * (height - share.Weight);
    }
  }
  while (low < height) finish(low++);
  return out;
}

// The whole BMP: headers, the grey palette, the heights bottom row first.
std::vector<uint8_t> DepthMapFile(const std::vector<uint16_t>& grey, int width, int height,
                                  const DepthMapOptions& options) {
  const auto [lo, hi] = std::minmax_element(grey.begin(), grey.end());
  const int64_t low = *lo, span = *hi - *lo, n = options.Heights;
  BitmapHeader header = HeaderDefaults;
  SizeHeader(header, width, height);
  std::vector<uint8_t> bytes(static_cast<size_t>(header.File.bfSize));
  EncodeBitmapHeaders(header, bytes.data());
  const int top = options.Full ? 255 : options.Heights;
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<uint8_t>(std::min(255, (2 * 255 * i + top) / (2 * top)));
    std::fill_n(bytes.begin() + BitmapHeadersSize + 4 * i, 3, level);
  }
  const size_t padded = static_cast<size_t>(PaddedRowSize(width));
  for (int y = 0; y < height; ++y) {
    uint8_t* stored = bytes.data() + GeneratedOffBits + static_cast<size_t>(height - 1 - y) * padded;
    for (int x = 0; x < width; ++x) {
      const int64_t g = grey[static_cast<size_t>(y) * width + x];
      stored[x] = static_cast<uint8_t>(options.Full ? g / 257 : span ? (2 * n * (g - low) + span) / (2 * span) : 0);
    }
  }
  return bytes;
}

std::vector<uint8_t> DepthMapOf(PictureSource& source, std::string_view name, const DepthMapOptions& options) {
  Decoded picture;
  Decode(source, name, picture);
  int width = 0, height = 0;
  const std::vector<uint16_t> grey = Brightness(picture, name, options.Colour, width, height);
  return DepthMapFile(grey, width, height, options);
}

}  // namespace

std::vector<uint8_t> DepthMapOfFile(std::string_view name, const DepthMapOptions& options) {
  ByteFile file = ByteFile::OpenRead(name);
  PictureSource source;
  source.File = &file;
  return DepthMapOf(source, name, options);
}

std::vector<uint8_t> DepthMapOfBytes(const uint8_t* bytes, size_t size, std::string_view name,
                                     const DepthMapOptions& options) {
  PictureSource source;
  source.Bytes = bytes, source.Size = size;
  return DepthMapOf(source, name, options);
}

static bool EightBitBmp(const uint8_t* bytes, size_t size, BitmapHeader& header) {
  if (size < BitmapHeadersSize || bytes[0] != 'B' || bytes[1] != 'M') return false;
  DecodeBitmapHeaders(bytes, header);
  return header.Info.biBitCount == 8;
}

std::string NotUsableAsItIs(const uint8_t* bytes, size_t size) {
  BitmapHeader header;
  if (!EightBitBmp(bytes, size, header)) return "";
  const int16_t compression = CompressionOf(header.Info);
  if (compression != CompressionNone && compression != CompressionRle8)
    return "compression " + std::to_string(compression) + ", neither none nor RLE8";
  if (header.Info.biWidth > DepthMapMaxWidth)
    return std::to_string(header.Info.biWidth) + " pixels wide, more than " + std::to_string(DepthMapMaxWidth);
  if (header.Info.biWidth < 1) return "a width of " + std::to_string(header.Info.biWidth);
  if (header.Info.biHeight < 0) return "stored top-down";
  if (header.Info.biHeight == 0) return "no rows";
  return "";
}

bool UsableAsItIs(const uint8_t* bytes, size_t size) {
  BitmapHeader header;
  return EightBitBmp(bytes, size, header) && NotUsableAsItIs(bytes, size).empty();
}
