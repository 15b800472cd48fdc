#include "depthmap/DepthMap.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>

#include "bmp/BmpFields.h"
#include "bmp/PictureLimits.h"
#include "depthmap/ColourMaps.h"
#include "depthmap/JpegMarkers.h"
#include "depthmap/Messages.h"
#include "depthmap/PictureDecoder.h"
#include "depthmap/PictureSource.h"
#include "depthmap/PngReader.h"
#include "pc/RunError.h"

namespace {

// --- the picture's rows, from whichever decoder reads its kind ---

class PictureRows {
 public:
  virtual ~PictureRows() = default;
  virtual const uint8_t* Next() = 0;  // the next row, top first, Channels samples a pixel
  virtual void Rewind() = 0;          // the first row next again
  int Width = 0, Height = 0, Channels = 0;
  bool Sixteen = false;
  const std::vector<std::array<uint8_t, 4>>* Palette = nullptr;  // a palette picture's colours
};

class PngRows : public PictureRows {
 public:
  PngRows(SourceReader& in, std::string_view name) : In(in), Name(name), Reader(new PngReader(in, name)) {
    Width = Reader->Width, Height = Reader->Height, Sixteen = Reader->Sixteen;
  }
  // After the size is found fit: the rest of the header.
  void Open() {
    Reader->ReadToPixels();
    Channels = Reader->Channels;
    if (!Reader->Palette.empty()) Palette = &Reader->Palette;
  }
  const uint8_t* Next() override { return Reader->NextRow(); }
  void Rewind() override {
    In.Seek(0);
    Reader = std::make_unique<PngReader>(In, Name);
    Open();
  }

 private:
  SourceReader& In;
  std::string Name;
  std::unique_ptr<PngReader> Reader;
};

// stb_image reads the picture whole through these callbacks.
struct StbInput {
  SourceReader* In;
  bool ReadPastEnd = false;  // it asked for bytes the picture does not have
};

int StbRead(void* user, char* data, int size) {
  auto* input = static_cast<StbInput*>(user);
  const size_t got = input->In->Read(reinterpret_cast<uint8_t*>(data), static_cast<size_t>(std::max(size, 0)));
  if (got == 0 && size > 0) input->ReadPastEnd = true;
  return static_cast<int>(got);
}
void StbSkip(void* user, int count) { static_cast<StbInput*>(user)->In->Skip(count); }
int StbAtEnd(void* user) { return static_cast<StbInput*>(user)->In->AtEnd(); }
const stbi_io_callbacks StbCallbacks = {StbRead, StbSkip, StbAtEnd};

class StbRows : public PictureRows {
 public:
  ~StbRows() override { stbi_image_free(Pixels); }
  const uint8_t* Next() override {
    const size_t row = static_cast<size_t>(Width) * static_cast<size_t>(Channels) * (Sixteen ? 2 : 1);
    return static_cast<const uint8_t*>(Pixels) + row * static_cast<size_t>(Given++);
  }
  void Rewind() override { Given = 0; }
  void* Pixels = nullptr;

 private:
  int Given = 0;
};

// A JPEG's rows made one at a time from its decoded components.
class JpegRows : public PictureRows {
 public:
  ~JpegRows() override { JpegEnd(Decoding); }
  const uint8_t* Next() override { return JpegRow(Decoding); }
  void Rewind() override { JpegRewind(Decoding); }
  JpegDecoding* Decoding = nullptr;
};

// --- what is refused before a pixel is decoded ---

// The height of the depth map of a picture width x height: scaled down with its width.
int64_t ScaledHeight(int64_t width, int64_t height) {
  if (width <= DepthMapMaxWidth) return height;
  return std::max<int64_t>(1, (2 * DepthMapMaxWidth * height + width) / (2 * width));
}

enum class Kind { Png, Jpeg, Gif, Bmp, Pnm, Unknown };

// stb_image takes FF, any number of FF more, then D8, for the start of a JPEG.
Kind KindOf(const uint8_t* start, size_t size) {
  const auto begins = [&](std::string_view signature) {
    return size >= signature.size() && std::equal(signature.begin(), signature.end(), start, [](char a, uint8_t b) {
             return static_cast<uint8_t>(a) == b;
           });
  };
  if (begins(std::string_view(reinterpret_cast<const char*>(PngSignature), sizeof PngSignature))) return Kind::Png;
  if (begins("\xff")) return Kind::Jpeg;
  if (begins("GIF8")) return Kind::Gif;
  if (begins("BM")) return Kind::Bmp;
  if (begins("P5") || begins("P6")) return Kind::Pnm;
  return Kind::Unknown;
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Png: return "PNG";
    case Kind::Jpeg: return "JPEG";
    case Kind::Gif: return "GIF";
    case Kind::Bmp: return "BMP";
    case Kind::Pnm: return "PNM";
    default: return nullptr;
  }
}

void CheckSize(std::string_view name, int64_t width, int64_t height) {
  // Each side below 2^32, so the product cannot overflow 64 bits.
  if (width * height > PictureMaxPixels || width > PictureMaxWidth)
    Refuse(PictureCalled(name) + " is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, " + (width > PictureMaxWidth ? "wider than the " + std::to_string(PictureMaxWidth) + " pixels"
                                                  : "more than the " + std::to_string(PictureMaxPixels / 1'000'000) + " megapixels") +
           " veltor-depthmap takes: scale it down first, e.g. with ImageMagick: " +
           ConvertCommand(name, "-resize 2048x"));
  const int64_t rows = ScaledHeight(width, height);
  if (rows > MaxRowCount)
    Refuse(PictureCalled(name) + " would make a depth map " + std::to_string(std::min<int64_t>(width, DepthMapMaxWidth)) +
           " x " + std::to_string(rows) + ", more than the " + std::to_string(MaxRowCount) +
           " rows veltor takes: crop it to a shorter picture first");
}

[[noreturn]] void RefuseHeader(std::string_view name, Kind kind, const std::string& problem) {
  if (kind != Kind::Unknown)
    Refuse(PictureCalled(name) + " is a " + KindName(kind) + " picture whose header veltor-depthmap cannot take (" + problem +
           "): it is damaged, or of a kind it does not decode; save it again as a plain PNG, e.g. with ImageMagick: " +
           ConvertCommand(name));
  Refuse(PictureCalled(name) + " is not a picture veltor-depthmap reads (PNG, JPEG, BMP, GIF, TGA or PNM): "
         "save it as a PNG first, e.g. with ImageMagick: " + ConvertCommand(name));
}

// stb_image reads a PNM's width, height and maximum into an int without a bound;
// each may have nine digits at most here. Its own way over blanks and comments.
bool PnmNumbersSound(SourceReader& in) {
  uint8_t c = 0;
  const auto next = [&] { return in.ReadByte(c); };
  if (!next() || !next()) return true;  // "P5" or "P6"
  bool more = next();
  for (int number = 0; number < 3 && more; ++number) {
    while (more && (std::isspace(c) || c == '#')) {
      while (more && std::isspace(c)) more = next();
      if (c == '#')
        while (more && c != '\r' && c != '\n') more = next();
    }
    int digits = 0;
    while (more && c >= '0' && c <= '9') ++digits, more = next();
    if (digits > 9) return false;
  }
  return true;
}

// A sound picture of this size and kind fits the decoder's memory many times over:
// one that does not is damaged, claiming far more than it holds.
bool FitsTheBudget(int64_t width, int64_t height, int channels) {
  return width * height * std::max(channels, 1) * 2 * 4 <= static_cast<int64_t>(DecoderBudget);
}

std::unique_ptr<PictureRows> OpenWithStb(SourceReader& in, std::string_view name, Kind kind) {
  StbInput input{&in};
  if (kind == Kind::Jpeg) {
    if (const char* problem = JpegHuffmanTablesProblem(in))
      Refuse(PictureCalled(name) + " is a JPEG whose Huffman tables are damaged (" + problem +
             "): open it in an image editor and save it again as a PNG");
    in.Seek(0);
  }
  if (kind == Kind::Pnm) {
    if (!PnmNumbersSound(in))
      Refuse(PictureCalled(name) + " is a PNM picture whose header gives a size or maximum of ten digits or more: "
             "it is damaged; save it again as a PNG");
    in.Seek(0);
  }
  int width = 0, height = 0, channels = 0;
  const bool known = stbi_info_from_callbacks(&StbCallbacks, &input, &width, &height, &channels);
  // A BMP stored top row first tells its height as a negative number.
  if (kind == Kind::Bmp && height < 0 && height > -(1 << 24)) height = -height;
  if (!known || width < 1 || height < 1) {
    // Told only what fits no kind, the decoder says what is wrong when it reads the picture as its own kind.
    std::string problem = "a size of " + std::to_string(width) + " x " + std::to_string(height);
    if (!known) {
      in.Seek(0);
      problem = HeaderProblem(&StbCallbacks, &input, KindName(kind) ? KindName(kind)[0] : 0);
      problem = "\"" + (problem.empty() ? std::string("unknown image type") : problem) + "\"";
    }
    RefuseHeader(name, kind, problem);
  }
  CheckSize(name, width, height);
  // What a decoding that failed, or read past the end, means to the user.
  const auto check = [&](bool made) {
    if (!made && std::string_view(stbi_failure_reason()) == "outofmem") {
      if (FitsTheBudget(width, height, channels))
        RefuseDamaged(name, "it claims far more memory than a picture of its size needs");
      Refuse(PictureCalled(name) + " needs more memory to decode than veltor-depthmap allows (" +
             std::to_string(DecoderBudget >> 20) + " MiB): scale it down first, e.g. with ImageMagick: " +
             ConvertCommand(name, "-resize 2048x"));
    }
    // stb_image fills some pictures that end too early with whatever memory held: those are refused too.
    if (!made || input.ReadPastEnd)
      RefuseDamaged(name, made ? "the file ends before its last pixel" : std::string(stbi_failure_reason()));
  };
  in.Seek(0);
  const bool jpeg = kind == Kind::Jpeg && IsJpeg(&StbCallbacks, &input);
  in.Seek(0);
  input.ReadPastEnd = false;
  if (jpeg) {
    auto rows = std::make_unique<JpegRows>();
    rows->Decoding = JpegStart(&StbCallbacks, &input, &rows->Width, &rows->Height, &rows->Channels);
    check(rows->Decoding != nullptr);
    return rows;
  }
  auto rows = std::make_unique<StbRows>();
  rows->Sixteen = stbi_is_16_bit_from_callbacks(&StbCallbacks, &input) != 0;
  in.Seek(0);
  if (rows->Sixteen)
    rows->Pixels = stbi_load_16_from_callbacks(&StbCallbacks, &input, &rows->Width, &rows->Height, &rows->Channels, 0);
  else
    rows->Pixels = stbi_load_from_callbacks(&StbCallbacks, &input, &rows->Width, &rows->Height, &rows->Channels, 0);
  check(rows->Pixels != nullptr);
  return rows;
}

std::unique_ptr<PictureRows> OpenPicture(SourceReader& in, std::string_view name) {
  uint8_t start[8] = {};
  const size_t got = in.Read(start, sizeof start);
  const Kind kind = KindOf(start, got);
  in.Seek(0);
  if (kind != Kind::Png) return OpenWithStb(in, name, kind);
  auto rows = std::make_unique<PngRows>(in, name);
  CheckSize(name, rows->Width, rows->Height);
  rows->Open();
  return rows;
}

// --- what each pixel stands for ---

// On black: a channel times the pixel's opacity, halves up.
uint32_t OnBlack(uint32_t channel, uint32_t alpha) {
  return static_cast<uint32_t>((2ull * channel * alpha + 65535) / 131070);
}

// A 16-bit channel back to 8 bits, halves up: an 8-bit one comes back as it was.
uint8_t EightBits(uint32_t value) { return static_cast<uint8_t>((value * 255 + 32767) / 65535); }

uint32_t Brightness(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint32_t>((212656ull * r + 715158ull * g + 72186ull * b + 500000) / 1000000);
}

// The same of 8-bit channels (each v x 257), a channel's share looked up.
struct BrightnessShares {
  uint64_t Red[256], Green[256], Blue[256];
  constexpr BrightnessShares() : Red(), Green(), Blue() {
    for (uint64_t v = 0; v < 256; ++v) Red[v] = 212656 * 257 * v, Green[v] = 715158 * 257 * v, Blue[v] = 72186 * 257 * v + 500000;
  }
};
constexpr BrightnessShares Shares8;
inline uint32_t Brightness8(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>((Shares8.Red[r] + Shares8.Green[g] + Shares8.Blue[b]) / 1000000);
}

// Where source pixel i of a line `from` long falls on a line `to` long (to < from):
// its first new pixel and the share of it there, out of `to`; the rest goes to the next.
struct Share {
  int32_t First, Weight;
};
std::vector<Share> Shares(int64_t from, int64_t to) {
  std::vector<Share> shares(static_cast<size_t>(from));
  for (int64_t i = 0; i < from; ++i) {
    // In units of 1/to of a source pixel, pixel i spans [i to, (i+1) to), new pixel o [o from, (o+1) from).
    const int64_t first = i * to / from;
    shares[static_cast<size_t>(i)] = {static_cast<int32_t>(first),
                                      static_cast<int32_t>(std::min((i + 1) * to, (first + 1) * from) - i * to)};
  }
  return shares;
}

// A picture's values, top row first; made without touching them, so that a
// reading dropped early costs no more memory than the rows it took.
using PictureValues = std::unique_ptr<uint16_t[]>;

// How a picture's pixels fall on the depth map's: one for every reading of it.
// Across, new pixel x takes source pixels First..Last, the first and last with
// the weights given (out of `Width` a source pixel), those between with all of theirs.
struct Scaling {
  struct Span {
    int32_t First, Last, FirstWeight, LastWeight;
  };
  Scaling(int64_t sourceWidth, int64_t sourceHeight)
      : SourceWidth(sourceWidth), SourceHeight(sourceHeight),
        Width(static_cast<int>(std::min<int64_t>(sourceWidth, DepthMapMaxWidth))),
        Height(static_cast<int>(ScaledHeight(sourceWidth, sourceHeight))) {
    if (SourceWidth == Width) return;
    // In units of 1/Width of a source pixel, source pixel i spans [i Width, (i+1) Width), new pixel x [x W, (x+1) W).
    for (int64_t x = 0; x < Width; ++x) {
      const int64_t start = x * SourceWidth, end = start + SourceWidth, first = start / Width, last = (end - 1) / Width;
      Across.push_back({static_cast<int32_t>(first), static_cast<int32_t>(last),
                        static_cast<int32_t>(std::min((first + 1) * Width, end) - start),
                        static_cast<int32_t>(end - last * Width)});
    }
    Down = Shares(SourceHeight, Height);
  }
  int64_t SourceWidth, SourceHeight;
  int Width, Height;
  std::vector<Span> Across;
  std::vector<Share> Down;
};

// One reading of the picture's values, scaled to at most 2048 wide by area
// averages as its rows arrive: every source pixel adds its value times the area
// it shares with each new pixel.
class AreaScaler {
 public:
  explicit AreaScaler(const Scaling& scaling)
      : S(scaling), Out(new uint16_t[static_cast<size_t>(S.Width) * static_cast<size_t>(S.Height)]) {}

  void AddRow(const uint16_t* values) {
    const auto width = static_cast<size_t>(S.Width);
    if (S.SourceWidth == S.Width) {
      std::copy_n(values, width, &Out[static_cast<size_t>(RowsAdded++) * width]);
      return;
    }
    MakeSums();
    for (size_t x = 0; x < width; ++x) {
      const Scaling::Span span = S.Across[x];
      int64_t sum = static_cast<int64_t>(values[span.First]) * span.FirstWeight;
      if (span.Last > span.First) {
        int64_t between = 0;
        for (int32_t i = span.First + 1; i < span.Last; ++i) between += values[i];
        sum += between * S.Width + static_cast<int64_t>(values[span.Last]) * span.LastWeight;
      }
      Row[x] = sum;
    }
    const Share& share = S.Down[static_cast<size_t>(RowsAdded++)];
    while (Low < share.First) FinishRow();
    for (size_t x = 0; x < width; ++x) {
      Sums[x] += Row[x] * share.Weight;
      Sums[width + 1 + x] += Row[x] * (S.Height - share.Weight);
    }
  }

  PictureValues Finish() {
    if (S.SourceWidth != S.Width) {
      MakeSums();
      while (Low < S.Height) FinishRow();
    }
    return std::move(Out);
  }

 private:
  // Made with the first row: a reading dropped before it costs nothing.
  void MakeSums() {
    if (Sums.empty()) Row.resize(static_cast<size_t>(S.Width) + 1), Sums.resize(2 * (static_cast<size_t>(S.Width) + 1));
  }

  // The new row Sums[0..Width] stands for is complete; the next one follows it.
  void FinishRow() {
    const auto width = static_cast<size_t>(S.Width);
    const int64_t area = S.SourceWidth * S.SourceHeight;  // a new pixel's box, in those units
    for (size_t x = 0; x < width; ++x)
      Out[static_cast<size_t>(Low) * width + x] = static_cast<uint16_t>((2 * Sums[x] + area) / (2 * area));
    std::copy(Sums.begin() + static_cast<ptrdiff_t>(width) + 1, Sums.end(), Sums.begin());
    std::fill(Sums.begin() + static_cast<ptrdiff_t>(width) + 1, Sums.end(), 0);
    ++Low;
  }

  const Scaling& S;
  PictureValues Out;
  std::vector<int64_t> Row, Sums;
  int RowsAdded = 0, Low = 0;
};

// --- which kind of picture it is, found as its rows arrive ---

[[noreturn]] void RefuseColour(std::string_view name) {
  std::string maps;
  for (const ColourMap& map : ColourMaps) maps += (maps.empty() ? "" : ", ") + std::string(map.Name);
  Refuse(PictureCalled(name) + " is in colour and painted with no colour map veltor-depthmap knows (" + maps +
         "): save a depth map as grey (Depth Anything V2: --pred-only --grayscale; MiDaS: --grayscale), "
         "or for a photo give --colour to take its brightness as the depth");
}

// Row-long buffers made without touching them: a picture that claims to be wide
// and ends at once costs only the pages its rows reached.
template <typename T>
std::unique_ptr<T[]> RowOf(int width) {
  return std::unique_ptr<T[]>(new T[static_cast<size_t>(width)]);
}

// A row's red, green and blue at 16 bits, laid on black, and at 8 bits for the
// colour maps when they are asked for.
class RowColours {
 public:
  explicit RowColours(const PictureRows& picture)
      : Picture(picture), Red(RowOf<uint16_t>(picture.Width)), Green(RowOf<uint16_t>(picture.Width)),
        Blue(RowOf<uint16_t>(picture.Width)), Red8(RowOf<uint8_t>(picture.Width)), Green8(RowOf<uint8_t>(picture.Width)),
        Blue8(RowOf<uint8_t>(picture.Width)) {}

  void Take(const uint8_t* row, bool eight) {
    const int channels = Picture.Channels;
    const auto count = static_cast<size_t>(Picture.Width);
    if (!Picture.Sixteen && channels == 3) {  // the common colour picture, its bytes as they are
      for (size_t x = 0; x < count; ++x) {
        const uint8_t r = row[3 * x], g = row[3 * x + 1], b = row[3 * x + 2];
        Red[x] = static_cast<uint16_t>(r * 257), Green[x] = static_cast<uint16_t>(g * 257), Blue[x] = static_cast<uint16_t>(b * 257);
        Red8[x] = r, Green8[x] = g, Blue8[x] = b;
      }
      return;
    }
    const bool alpha = channels == 2 || channels == 4, colour = channels >= 3;
    const auto sample = [&](size_t at) -> uint32_t {
      return Picture.Sixteen ? reinterpret_cast<const uint16_t*>(row)[at] : row[at] * 257u;
    };
    for (size_t x = 0; x < count; ++x) {
      const size_t at = x * static_cast<size_t>(channels);
      uint32_t r = sample(at), g = r, b = r;
      if (colour) g = sample(at + 1), b = sample(at + 2);
      if (alpha) {
        const uint32_t a = sample(at + static_cast<size_t>(channels) - 1);
        r = OnBlack(r, a), g = OnBlack(g, a), b = OnBlack(b, a);
      }
      Red[x] = static_cast<uint16_t>(r), Green[x] = static_cast<uint16_t>(g), Blue[x] = static_cast<uint16_t>(b);
    }
    if (eight)
      for (size_t x = 0; x < count; ++x) Red8[x] = EightBits(Red[x]), Green8[x] = EightBits(Green[x]), Blue8[x] = EightBits(Blue[x]);
  }

  const PictureRows& Picture;
  std::unique_ptr<uint16_t[]> Red, Green, Blue;
  std::unique_ptr<uint8_t[]> Red8, Green8, Blue8;
};

uint16_t Reversed(const DepthMapOptions& options, uint32_t value) {
  return static_cast<uint16_t>(options.Reverse ? 65535 - value : value);
}

// A grey picture's row (grey, or grey and alpha) as its values.
void GreyValues(const PictureRows& picture, const uint8_t* row, const DepthMapOptions& options, uint16_t* values) {
  const auto count = static_cast<size_t>(picture.Width);
  const auto* wide = reinterpret_cast<const uint16_t*>(row);
  const uint16_t flip = options.Reverse ? 65535 : 0;  // v or 65535 - v, as one exclusive or
  if (picture.Channels == 1) {
    if (picture.Sixteen)
      for (size_t x = 0; x < count; ++x) values[x] = wide[x] ^ flip;
    else
      for (size_t x = 0; x < count; ++x) values[x] = static_cast<uint16_t>(row[x] * 257) ^ flip;
    return;
  }
  for (size_t x = 0; x < count; ++x) {
    const uint32_t grey = picture.Sixteen ? wide[2 * x] : row[2 * x] * 257u, alpha = picture.Sixteen ? wide[2 * x + 1] : row[2 * x + 1] * 257u;
    values[x] = static_cast<uint16_t>(OnBlack(grey, alpha) ^ flip);
  }
}

// Every reading the picture may still turn out to have (grey, each colour map,
// brightness) takes each row; a reading is dropped as soon as the picture has
// shown it is not that, and the picture is refused when none is left. A map's
// values are kept only while every pixel lies on it: one off it needs its nearest
// place, which only the map that wins is worth looking for, row by row again.
class Readings {
 public:
  Readings(const PictureRows& picture, const Scaling& scaling, std::string_view name, const DepthMapOptions& options)
      : Picture(picture), Name(name), Options(options),
        Allowance(static_cast<int64_t>(picture.Width) * picture.Height * (100 - MapShare) / 100), Colours(picture),
        Values(RowOf<uint16_t>(picture.Width)) {
    MayBeGrey = true;
    if (picture.Channels >= 3) MayBeMap = (1 << ColourMapCount) - 1;
    if (picture.Palette) FromPalette(*picture.Palette);
    if (!MayBeGrey && MayBeMap == 0 && !Options.Colour) RefuseColour(Name);
    if (MayBeGrey || Options.Colour) Bright = std::make_unique<AreaScaler>(scaling);
    for (int m = 0; m < ColourMapCount; ++m)
      if (MayBeMap >> m & 1) Maps[m] = std::make_unique<AreaScaler>(scaling), MapValues[m] = RowOf<uint16_t>(picture.Width);
  }

  void AddRow(const uint8_t* row) {
    if (Picture.Channels <= 2) {  // grey by its kind: the grey itself, exactly
      GreyValues(Picture, row, Options, Values.get());
      Bright->AddRow(Values.get());
      return;
    }
    const auto count = static_cast<size_t>(Picture.Width);
    if (!MayBeGrey && !MayBeMap && !Picture.Sixteen && Picture.Channels == 3) {  // a photo's brightness, from its bytes
      for (size_t x = 0; x < count; ++x) Values[x] = Reversed(Options, Brightness8(row[3 * x], row[3 * x + 1], row[3 * x + 2]));
      Bright->AddRow(Values.get());
      return;
    }
    const bool bytes = !Picture.Sixteen && Picture.Channels == 3;  // the maps read the row as it stands
    if (bytes && !MayBeGrey && !Options.Colour) {
      MapRow(row, row + 1, row + 2, 3);
      if (MayBeMap == 0) RefuseColour(Name);
      return;
    }
    Colours.Take(row, MayBeMap != 0 && !bytes);
    const uint16_t *red = Colours.Red.get(), *green = Colours.Green.get(), *blue = Colours.Blue.get();
    if (MayBeGrey)
      for (size_t x = 0; x < count; ++x)
        if (std::max({red[x], green[x], blue[x]}) - std::min({red[x], green[x], blue[x]}) > GreyTolerance) {
          MayBeGrey = false;
          break;
        }
    if (MayBeGrey || Options.Colour) {
      for (size_t x = 0; x < count; ++x) Values[x] = Reversed(Options, Brightness(red[x], green[x], blue[x]));
      Bright->AddRow(Values.get());
    } else {
      Bright.reset();
    }
    if (MayBeMap && bytes) MapRow(row, row + 1, row + 2, 3);
    if (MayBeMap && !bytes) MapRow(Colours.Red8.get(), Colours.Green8.get(), Colours.Blue8.get(), 1);
    if (!MayBeGrey && MayBeMap == 0 && !Options.Colour) RefuseColour(Name);
  }

  // After the last row: the maps the picture may be painted with, those more of
  // its pixels lie on than on any other (bit m for map m); 0 for none.
  uint8_t BestMaps() const {
    if (MayBeGrey) return 0;
    uint8_t best = 0;
    for (int m = 0; m < ColourMapCount; ++m) {
      if (!(MayBeMap >> m & 1)) continue;
      const int first = best ? __builtin_ctz(best) : -1;
      if (first < 0 || Off(m) < Off(first)) best = static_cast<uint8_t>(1 << m);
      else if (Off(m) == Off(first)) best |= static_cast<uint8_t>(1 << m);
    }
    return best;
  }
  // Its values or the brightness, or none where the map's must be looked for again.
  PictureValues Finish(int map) {
    if (map < 0) return Bright->Finish();
    return Maps[map] ? Maps[map]->Finish() : nullptr;
  }

 private:
  int64_t Off(int m) const { return OffEvery + OffThis[m]; }

  // A palette tells which colours the pixels can have before any pixel is read.
  void FromPalette(const std::vector<std::array<uint8_t, 4>>& palette) {
    bool anyGrey = false;
    uint8_t maps = 0;
    for (const auto& entry : palette) {
      uint32_t c[3];
      for (int k = 0; k < 3; ++k) c[k] = OnBlack(entry[k] * 257u, entry[3] * 257u);
      anyGrey = anyGrey || std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}) <= GreyTolerance;
      maps |= PlacesOf(EightBits(c[0]), EightBits(c[1]), EightBits(c[2])).OnMaps;
    }
    MayBeGrey = anyGrey;
    MayBeMap &= maps;
  }

  // A pixel off a map ends its values.
  void DropValues(uint8_t maps) {
    for (int m = 0; m < ColourMapCount; ++m)
      if (maps >> m & 1) Maps[m].reset(), MapValues[m].reset();
  }

  // The 8-bit colours of a row, `step` bytes from one pixel to the next.
  void MapRow(const uint8_t* red, const uint8_t* green, const uint8_t* blue, size_t step) {
    if (step == 3)
      MapRowOf<3>(red, green, blue);
    else
      MapRowOf<1>(red, green, blue);
    for (int m = 0; m < ColourMapCount; ++m) {
      if (!(MayBeMap >> m & 1)) continue;
      if (Off(m) > Allowance) {
        MayBeMap &= static_cast<uint8_t>(~(1 << m));
        DropValues(static_cast<uint8_t>(1 << m));
      } else if (Maps[m]) {
        Maps[m]->AddRow(MapValues[m].get());
      }
    }
  }

  // The counts kept in locals: the calls out of the loop could otherwise be taken to change them.
  template <size_t Step>
  void MapRowOf(const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
    const uint8_t* near = MapsNearCells();
    const uint8_t mayBe = MayBeMap;
    uint8_t kept = 0;  // the maps whose values are still kept
    for (int m = 0; m < ColourMapCount; ++m)
      if (Maps[m]) kept |= static_cast<uint8_t>(1 << m);
    int64_t offEvery = 0, offThis[ColourMapCount] = {};
    uint32_t last = 1u << 24;  // no colour
    MapPlaces places{};
    const auto width = static_cast<size_t>(Picture.Width);
    size_t x = 0;
    for (; x < width && kept; ++x) {
      const uint8_t r = red[x * Step], g = green[x * Step], b = blue[x * Step];
      if (!(near[ColourCell(r, g, b)] & mayBe)) {
        ++offEvery;
        DropValues(kept), kept = 0;
        continue;
      }
      // A smooth depth gives runs of one colour: the last one's places serve again.
      const uint32_t colour = static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
      if (colour != last) last = colour, places = PlacesOf(r, g, b);
      const uint8_t off = mayBe & static_cast<uint8_t>(~places.OnMaps);
      if (off)
        for (int m = 0; m < ColourMapCount; ++m) offThis[m] += off >> m & 1;
      for (int m = 0; m < ColourMapCount; ++m)
        if (kept >> m & 1) MapValues[m][x] = Reversed(Options, places.Place[m] * 257u);
      if (kept & off) DropValues(static_cast<uint8_t>(kept & off)), kept &= static_cast<uint8_t>(~off);
    }
    for (; x < width; ++x) {  // no values kept: only which maps each pixel lies on
      const uint8_t r = red[x * Step], g = green[x * Step], b = blue[x * Step];
      if (!(near[ColourCell(r, g, b)] & mayBe)) {
        ++offEvery;
        continue;
      }
      const uint8_t off = mayBe & static_cast<uint8_t>(~OnMapsOf(r, g, b));
      if (off == mayBe) {
        ++offEvery;
        continue;
      }
      for (int m = 0; m < ColourMapCount; ++m) offThis[m] += off >> m & 1;
    }
    OffEvery += offEvery;
    for (int m = 0; m < ColourMapCount; ++m) OffThis[m] += offThis[m];
  }

  const PictureRows& Picture;
  std::string_view Name;
  const DepthMapOptions& Options;
  int64_t Allowance;  // pixels off a map that still leave it the picture's
  bool MayBeGrey = false;
  uint8_t MayBeMap = 0;  // bit m: colour map m
  int64_t OffEvery = 0, OffThis[ColourMapCount] = {};
  RowColours Colours;
  std::unique_ptr<uint16_t[]> Values, MapValues[ColourMapCount];
  std::unique_ptr<AreaScaler> Bright, Maps[ColourMapCount];
};

// Of maps as many pixels lie on, the one they lie nearer, in the sum of the
// squares of every pixel's distance; the first of the list of equals.
int NearerMap(PictureRows& picture, uint8_t maps) {
  if (!(maps & (maps - 1))) return __builtin_ctz(maps);
  picture.Rewind();
  RowColours colours(picture);
  int64_t sums[ColourMapCount] = {};
  for (int y = 0; y < picture.Height; ++y) {
    colours.Take(picture.Next(), true);
    for (int m = 0; m < ColourMapCount; ++m)
      if (maps >> m & 1)
        for (size_t x = 0; x < static_cast<size_t>(picture.Width); ++x)
          sums[m] += SquareToMap(m, colours.Red8[x], colours.Green8[x], colours.Blue8[x]);
  }
  int best = -1;
  for (int m = 0; m < ColourMapCount; ++m)
    if ((maps >> m & 1) && (best < 0 || sums[m] < sums[best])) best = m;
  return best;
}

// The picture's values on map m, each pixel its nearest place, on the map or off it.
PictureValues PlacesOnMap(PictureRows& picture, const Scaling& scaling, int m, const DepthMapOptions& options) {
  picture.Rewind();
  RowColours colours(picture);
  AreaScaler scaler(scaling);
  const std::unique_ptr<uint16_t[]> values = RowOf<uint16_t>(picture.Width);
  for (int y = 0; y < picture.Height; ++y) {
    colours.Take(picture.Next(), true);
    for (size_t x = 0; x < static_cast<size_t>(picture.Width); ++x)
      values[x] = Reversed(options, PlaceOn(m, colours.Red8[x], colours.Green8[x], colours.Blue8[x]) * 257u);
    scaler.AddRow(values.get());
  }
  return scaler.Finish();
}

// The whole BMP: headers, the grey palette, the heights bottom row first.
std::vector<uint8_t> DepthMapFile(const PictureValues& values, int width, int height, const DepthMapOptions& options) {
  const auto [lo, hi] = std::minmax_element(&values[0], &values[static_cast<size_t>(width) * static_cast<size_t>(height)]);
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
  // Each value's height once, for the values the picture has: a division a value, not a pixel.
  std::vector<uint8_t> heightOf(static_cast<size_t>(span) + 1);
  for (int64_t v = low; v <= low + span; ++v)
    heightOf[static_cast<size_t>(v - low)] =
        static_cast<uint8_t>(options.Full ? v / 257 : span ? (2 * n * (v - low) + span) / (2 * span) : 0);
  const size_t padded = static_cast<size_t>(PaddedRowSize(width));
  for (int y = 0; y < height; ++y) {
    uint8_t* stored = bytes.data() + GeneratedOffBits + static_cast<size_t>(height - 1 - y) * padded;
    const uint16_t* row = &values[static_cast<size_t>(y) * static_cast<size_t>(width)];
    for (int x = 0; x < width; ++x) stored[x] = heightOf[static_cast<size_t>(row[x] - low)];
  }
  return bytes;
}

}  // namespace

DepthMap MakeDepthMap(PictureSource& source, std::string_view name, const DepthMapOptions& options) {
  SourceReader in(source);
  const std::unique_ptr<PictureRows> picture = OpenPicture(in, name);
  const Scaling scaling(picture->Width, picture->Height);
  Readings readings(*picture, scaling, name, options);
  for (int y = 0; y < picture->Height; ++y) readings.AddRow(picture->Next());
  DepthMap made;
  const uint8_t maps = readings.BestMaps();
  const int map = maps ? NearerMap(*picture, maps) : -1;
  PictureValues values = readings.Finish(map);
  if (map >= 0) {
    if (!values) values = PlacesOnMap(*picture, scaling, map, options);
    const ColourMap& painted = ColourMaps[map];
    made.Reading = std::string(painted.Name) + " colour map, " + (options.Reverse ? painted.FarEnd : painted.NearEnd) +
                   " as near " + (options.Reverse ? "(as --reverse asks)" : "(--reverse for the other end)");
  }
  made.Width = static_cast<int>(std::min<int64_t>(picture->Width, DepthMapMaxWidth));
  made.Height = static_cast<int>(ScaledHeight(picture->Width, picture->Height));
  made.Bytes = DepthMapFile(values, made.Width, made.Height, options);
  return made;
}

std::vector<uint8_t> DepthMapOfBytes(const uint8_t* bytes, size_t size, std::string_view name,
                                     const DepthMapOptions& options) {
  MemorySource source(bytes, size);
  return MakeDepthMap(source, name, options).Bytes;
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
