/*
 * Turns a PNG's bytes into rows of samples, undoing compression and filters as the rows are asked
 * for. The constructor checks the fixed header; ReadToPixels must follow once, to settle Channels
 * and make the buffers, and then NextRow may be called up to Height times. Rows are pulled:
 * ReadFiltered asks the Inflater, which gets its input from MoreData, which borrows it from the
 * SourceReader across chunk borders. Current and Prior change places after each row, because a
 * filter may refer to the row above. An interlaced picture takes the same steps pass by pass into
 * Whole.
 */
#include "depthmap/PngReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "depthmap/Messages.h"
#include "pc/RunError.h"

namespace {

// Packs the four letters as Big32 reads them from the file, so kinds compare as plain numbers:
// "IHDR" is 0x49484452. The fifth char is the literal's closing zero.
constexpr uint32_t ChunkKind(const char (&name)[5]) {
  return static_cast<uint32_t>(name[0]) << 24 | static_cast<uint32_t>(name[1]) << 16 |
         static_cast<uint32_t>(name[2]) << 8 | static_cast<uint32_t>(name[3]);
}
constexpr uint32_t HeaderChunk = ChunkKind("IHDR"), PaletteChunk = ChunkKind("PLTE"), DataChunk = ChunkKind("IDAT"),
                   EndChunk = ChunkKind("IEND"), TransparencyChunk = ChunkKind("tRNS");
// PNG keeps lengths and sizes within 31 bits, which also lets a checked width or height fit an
// int.
constexpr uint32_t LongestChunk = 0x7FFFFFFF;
// The case of an ASCII letter is its bit 0x20, here in the top byte: 'I' (0x49) lacks it and is
// critical, 't' (0x74) has it and may be skipped.
constexpr bool Critical(uint32_t kind) { return (kind & 0x20000000) == 0; }  // an upper-case first letter

uint32_t Big32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 | at[3];
}

// The interlaced passes: where each starts and how far apart its pixels lie.
struct Pass {
  int X, Y, StepX, StepY;
};
constexpr Pass Passes[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Picks whichever of left (a), above (b) and upper left (c) lies nearest to a + b - c, with ties
// going to a, then b. For 10, 20 and 12 the estimate is 18 and the distances are 8, 2 and 6, so 20
// is taken.
uint8_t Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// A filter that looks left undone pixel by pixel, the pixel to the left and the
// one above it kept in registers: each byte waits on the one before it, never on its store.
template <int Step, typename Undo>
void UndoRow(uint8_t* x, const uint8_t* up, size_t bytes, Undo undo) {
  // Zeros stand for the pixels left of the row's first one, as PNG's filters ask.
  int left[Step] = {}, upLeft[Step] = {};
  for (size_t i = 0; i + Step <= bytes; i += Step)
#pragma GCC unroll 8
    for (int k = 0; k < Step; ++k) {
      const int above = up[i + static_cast<size_t>(k)];
      // Sums wrap at 256, as the filters are defined: a stored 250 with a prediction of 10 gives
      // 4. left must hold the wrapped byte, since the next pixel is predicted from it.
      left[k] = static_cast<uint8_t>(x[i + static_cast<size_t>(k)] + undo(left[k], above, upLeft[k]));
      x[i + static_cast<size_t>(k)] = static_cast<uint8_t>(left[k]);
      upLeft[k] = above;
    }
}

// The same for the bytes a pixel has (1, 2, 3, 4, 6 or 8), as a constant.
template <typename Undo>
void UndoRow(int step, uint8_t* x, const uint8_t* up, size_t bytes, Undo undo) {
  switch (step) {
    case 1: return UndoRow<1>(x, up, bytes, undo);
    case 2: return UndoRow<2>(x, up, bytes, undo);
    case 3: return UndoRow<3>(x, up, bytes, undo);
    case 4: return UndoRow<4>(x, up, bytes, undo);
    case 6: return UndoRow<6>(x, up, bytes, undo);
    default: return UndoRow<8>(x, up, bytes, undo);
  }
}

}  // namespace

PngReader::PngReader(SourceReader& in, std::string_view name) : In(in), Name(name) {
  // 8 bytes of signature, 4 of length, 4 of kind, 13 of header and 4 of check sum, which puts the
  // width at offset 16 and leaves In at the next chunk.
  uint8_t start[33];  // the signature and the header chunk with its check sum
  if (In.Read(start, sizeof start) != sizeof start) Damaged("the file ends inside its header");
  if (!std::equal(std::begin(PngSignature), std::end(PngSignature), start)) Damaged("no PNG signature");
  if (Big32(start + 8) != 13 || Big32(start + 12) != HeaderChunk) Damaged("its header chunk is damaged");
  const uint32_t width = Big32(start + 16), height = Big32(start + 20);
  Depth = start[24], ColourType = start[25];
  const int compression = start[26], filter = start[27], interlace = start[28];
  if (width == 0 || height == 0 || width > LongestChunk || height > LongestChunk)
    Damaged("its header gives a size of " + std::to_string(width) + " x " + std::to_string(height));
  // The bit depths each colour type may have: 1, 2, 4, 8 or 16 a sample, or for colour only 8 or 16.
  const bool depthFits = ColourType == 0   ? Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8 || Depth == 16
                         : ColourType == 3 ? Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8
                         : ColourType == 2 || ColourType == 4 || ColourType == 6 ? Depth == 8 || Depth == 16
                                                                                 : false;
  if (!depthFits)
    Damaged("its header gives colour type " + std::to_string(ColourType) + " with " + std::to_string(Depth) +
            " bits, which PNG does not have");
  if (compression != 0 || filter != 0 || interlace > 1) Damaged("its header gives a method PNG does not have");
  Width = static_cast<int>(width), Height = static_cast<int>(height);
  Interlaced = interlace == 1;
  SamplesPerPixel = ColourType == 2 ? 3 : ColourType == 4 ? 2 : ColourType == 6 ? 4 : 1;
  Sixteen = Depth == 16;
  // Not final yet: ReadToPixels adds an alpha channel when it finds transparency.
  Channels = ColourType == 3 ? 3 : SamplesPerPixel;
}

PngReader::~PngReader() = default;

void PngReader::Damaged(const std::string& why) { RefuseDamaged(Name, why); }

// The next chunk's length and kind; the file ending there is damage.
uint32_t PngReader::ChunkHeader(uint32_t& kind) {
  uint8_t head[8];
  if (In.Read(head, sizeof head) != sizeof head) Damaged("the file ends before its last row");
  const uint32_t length = Big32(head);
  kind = Big32(head + 4);
  if (length > LongestChunk) Damaged("a chunk of impossible length");
  return length;
}

void PngReader::ReadChunk(std::vector<uint8_t>& data, uint32_t length) {
  data.resize(length);
  if (In.Read(data.data(), length) != length) Damaged("the file ends before its last row");
  In.Skip(4);  // its check sum: the pixels are judged by themselves
}

void PngReader::ReadToPixels() {
  std::vector<uint8_t> data;
  bool transparency = false;
  for (;;) {
    uint32_t kind;
    const uint32_t length = ChunkHeader(kind);
    if (kind == DataChunk) {
      // In now stands at the first compressed byte, and MoreData carries on from there with
      // DataLeft to go.
      DataLeft = length;
      break;
    }
    if (kind == PaletteChunk) {
      ReadChunk(data, length);
      // Three bytes a colour and at most 256 colours, as many as an 8-bit index can name.
      if (length % 3 != 0 || length == 0 || length > 3 * 256) Damaged("its palette is damaged");
      Palette.clear();
      for (uint32_t i = 0; i < length; i += 3) Palette.push_back({data[i], data[i + 1], data[i + 2], 255});
    } else if (kind == TransparencyChunk) {
      ReadChunk(data, length);
      if (ColourType == 3) {
        if (Palette.empty() || length > Palette.size()) Damaged("its transparency does not fit its palette");
        // The chunk may be shorter than the palette; colours past its end keep the 255 given when
        // the palette was read.
        for (uint32_t i = 0; i < length; ++i) Palette[i][3] = data[i];
        transparency = true;
      } else if (ColourType == 0 || ColourType == 2) {
        // Two bytes a sample whatever the depth: 2 for grey, 6 for colour.
        if (length != 2u * static_cast<uint32_t>(SamplesPerPixel)) Damaged("its transparent colour is damaged");
        for (int k = 0; k < SamplesPerPixel; ++k) Key[k] = static_cast<uint16_t>(data[2 * k] << 8 | data[2 * k + 1]);
        HasKey = true;
      } else {
        Damaged("it gives a transparent colour as well as an alpha channel");
      }
    } else if (kind == EndChunk || kind == HeaderChunk) {
      Damaged(kind == EndChunk ? "it ends before its pixels" : "it has two header chunks");
    } else if (Critical(kind)) {
      // A critical chunk may change what the pixels mean, so an unknown one ends the reading,
      // while an unknown optional one is passed over below.
      const char letters[5] = {static_cast<char>(kind >> 24), static_cast<char>(kind >> 16), static_cast<char>(kind >> 8),
                               static_cast<char>(kind), 0};
      Damaged("a chunk \"" + std::string(letters) + "\" that PNG requires to be understood and veltor-depthmap does not know");
    } else {
      // The 4 is the check sum after the data. The sum is made in 64 bits, as a length near the
      // limit would leave the 32-bit signed range.
      In.Skip(static_cast<int64_t>(length) + 4);
    }
  }
  if (ColourType == 3 && Palette.empty()) Damaged("it has no palette for its palette colours");
  if (ColourType == 3 && transparency) Channels = 4;
  if (HasKey) Channels = SamplesPerPixel + 1;
  // A filter works on whole pixels, or on bytes where a pixel is smaller.
  FilterStep = std::max(1, SamplesPerPixel * Depth / 8);
  // Rounded up, as a row ends on a whole byte: 10 pixels of 1 bit take 2 bytes.
  const size_t rowBytes = (static_cast<size_t>(Width) * static_cast<size_t>(SamplesPerPixel * Depth) + 7) / 8;
  RowBytes = rowBytes;
  OutBytes = static_cast<size_t>(Width) * static_cast<size_t>(Channels) * (Sixteen ? 2 : 1);
  const auto zeroed = [](size_t size) {
    Bytes bytes(static_cast<uint8_t*>(std::calloc(size, 1)));
    if (!bytes) throw std::bad_alloc();
    return bytes;
  };
  Current = zeroed(static_cast<size_t>(FilterStep) + rowBytes);
  // The zeros matter: the first row's filter looks at a row above it, which PNG takes to be all
  // zero.
  Prior = zeroed(static_cast<size_t>(FilterStep) + rowBytes);
  Out = zeroed(OutBytes);
  // The Inflater keeps this as MoreData's user pointer, so the reader must stay at its address.
  Data = std::make_unique<Inflater>(MoreData, this);
}

// The compressed bytes, chunk after chunk; other chunks between them are passed over.
size_t PngReader::MoreData(void* user, const uint8_t** bytes) {
  auto& reader = *static_cast<PngReader*>(user);
  // A loop, since a data chunk may be empty and other chunks may lie between. Each turn starts
  // just after a chunk's data, so the check sum is skipped first, both for a finished data chunk
  // and for one passed over.
  while (reader.DataLeft == 0) {
    if (reader.DataEnded) return 0;
    reader.In.Skip(4);
    uint8_t head[8];
    if (reader.In.Read(head, sizeof head) != sizeof head) {
      reader.DataEnded = true;
      return 0;
    }
    const uint32_t length = Big32(head), kind = Big32(head + 4);
    if (length > LongestChunk || kind == EndChunk) {
      reader.DataEnded = true;
      return 0;
    }
    if (kind == DataChunk) {
      reader.DataLeft = length;
    } else {
      reader.In.Skip(length);
    }
  }
  // May give less than DataLeft when the reader's buffer runs out; the rest comes with the next
  // call. The bytes lie in that buffer, so they have to be used up before In is read again.
  const size_t got = reader.In.Borrow(bytes, reader.DataLeft);
  reader.DataLeft -= static_cast<uint32_t>(got);
  if (got == 0) reader.DataEnded = true;
  return got;
}

// One filtered row of `width` pixels into row (after its FilterStep zero bytes), undone against prior.
void PngReader::ReadFiltered(int width, uint8_t* row, uint8_t* prior) {
  const size_t bytes = (static_cast<size_t>(width) * static_cast<size_t>(SamplesPerPixel * Depth) + 7) / 8;
  uint8_t filter;
  // Each row begins with a byte that names its filter. Both reads go through one compressed
  // stream, so rows must be asked for strictly in order, with the right width.
  if (!Data->Read(&filter, 1) || !Data->Read(row + FilterStep, bytes)) {
    // The Inflater's message is matched word for word, so a change to its wording must be made
    // here too.
    const std::string problem = Data->Problem();
    Damaged(problem == "the compressed data ends early" ? "the file ends before its last row" : problem);
  }
  uint8_t* x = row + FilterStep;
  const uint8_t* up = prior + FilterStep;
  const int step = FilterStep;
  switch (filter) {
    case 0:
      break;
    case 1:
      UndoRow(step, x, up, bytes, [](int left, int, int) { return left; });
      break;
    case 2:
      // This filter looks only upwards, so its bytes do not wait on one another and need no pixel
      // step.
      for (size_t i = 0; i < bytes; ++i) x[i] = static_cast<uint8_t>(x[i] + up[i]);
      break;
    case 3:
      // Added as ints, so the carry is kept: 255 and 200 average to 227.
      UndoRow(step, x, up, bytes, [](int left, int above, int) { return (left + above) >> 1; });
      break;
    case 4:
      UndoRow(step, x, up, bytes, Paeth);
      break;
    default:
      Damaged("a row whose filter PNG does not have");
  }
}

// Unpacked samples of `width` pixels as given: palette colours looked up, few-bit
// grey scaled to 8 bits, 16 bits in native order, the transparent colour given alpha 0.
void PngReader::Expand(const uint8_t* packed, int width, uint8_t* out) {
  const auto count = static_cast<size_t>(width);
  if (Sixteen) {
    auto* samples = reinterpret_cast<uint16_t*>(out);
    for (size_t i = 0; i < count; ++i) {
      // Starts true only when there is a transparent colour, and stays true only while every
      // sample equals the key.
      bool keyed = HasKey;
      for (int k = 0; k < SamplesPerPixel; ++k) {
        const size_t at = 2 * (i * static_cast<size_t>(SamplesPerPixel) + static_cast<size_t>(k));
        // PNG stores the high byte first; putting the value together by shifts gives native order
        // on any machine.
        const auto value = static_cast<uint16_t>(packed[at] << 8 | packed[at + 1]);
        samples[i * static_cast<size_t>(Channels) + static_cast<size_t>(k)] = value;
        keyed = keyed && value == Key[k];
      }
      if (HasKey) samples[i * static_cast<size_t>(Channels) + static_cast<size_t>(SamplesPerPixel)] = keyed ? 0 : 65535;
    }
    return;
  }
  // Packed and output layouts are the same here, so a plain copy does.
  if (Depth == 8 && ColourType != 3 && !HasKey) {
    std::memcpy(out, packed, count * static_cast<size_t>(Channels));
    return;
  }
  // Grey of 1, 2 or 4 bits is spread over 0..255; palette indexes are not.
  static constexpr int Scale[9] = {0, 255, 85, 0, 17, 0, 0, 0, 1};
  // The factor is 255 / (2^Depth - 1), so the highest value lands on 255: a 2-bit sample of 2
  // becomes 170.
  const int scale = ColourType == 3 ? 1 : Scale[Depth];
  const int perByte = 8 / Depth, mask = (1 << Depth) - 1;
  for (size_t i = 0; i < count; ++i) {
    uint8_t* pixel = out + i * static_cast<size_t>(Channels);
    bool keyed = HasKey;
    for (int k = 0; k < SamplesPerPixel; ++k) {
      const size_t sample = i * static_cast<size_t>(SamplesPerPixel) + static_cast<size_t>(k);
      // The first sample sits in a byte's highest bits. At 2 bits, sample 5 is the second in byte
      // 1, so the shift is 8 - 2 - 2 = 4.
      const int shift = 8 - Depth - static_cast<int>(sample % static_cast<size_t>(perByte)) * Depth;
      const int value = (packed[sample / static_cast<size_t>(perByte)] >> shift & mask) * scale;
      pixel[k] = static_cast<uint8_t>(value);
      // value is already scaled, so the key is scaled the same way before they are compared.
      keyed = keyed && value == (Key[k] & 255) * scale;
    }
    if (ColourType == 3) {
      // pixel[0] holds the index until the colour is copied over it. Few palettes fill the whole
      // index range, so it is checked for each pixel.
      if (pixel[0] >= Palette.size()) Damaged("a pixel whose colour lies past the end of its palette");
      std::copy_n(Palette[pixel[0]].begin(), Channels, pixel);
    } else if (HasKey) {
      pixel[SamplesPerPixel] = keyed ? 0 : 255;
    }
  }
}

// An interlaced picture's seven passes into one picture, each pass a small picture of its own.
void PngReader::GatherPasses() {
  const size_t pixelBytes = static_cast<size_t>(Channels) * (Sixteen ? 2 : 1);
  // Every pixel is written by one of the passes.
  Whole.reset(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(Width) * static_cast<size_t>(Height) * pixelBytes)));
  if (!Whole) throw std::bad_alloc();
  for (const Pass& pass : Passes) {
    // Counts the pass's columns and rows, rounding up. The pass that starts at column 4 with step
    // 8 has (5 - 4 + 7) / 8 = 1 column in a picture 5 wide, and none in one 4 wide.
    const int width = (Width - pass.X + pass.StepX - 1) / pass.StepX, height = (Height - pass.Y + pass.StepY - 1) / pass.StepY;
    // A pass without pixels has no bytes in the data, not even filter bytes, so reading for it
    // would eat into the next pass.
    if (width <= 0 || height <= 0) continue;
    // Each pass is filtered as a picture of its own, so its first row must see zeros above it, not
    // the last row of the pass before.
    std::memset(Prior.get(), 0, static_cast<size_t>(FilterStep) + RowBytes);
    for (int y = 0; y < height; ++y) {
      ReadFiltered(width, Current.get(), Prior.get());
      Expand(Current.get() + FilterStep, width, Out.get());
      // Spreads the pass out over the picture: in the pass {2, 0, 4, 4}, the pixel at x 1, y 1
      // goes to column 6, row 4.
      const size_t row = static_cast<size_t>(pass.Y + y * pass.StepY);
      for (int x = 0; x < width; ++x)
        std::memcpy(Whole.get() + (row * static_cast<size_t>(Width) + static_cast<size_t>(pass.X + x * pass.StepX)) * pixelBytes,
                    Out.get() + static_cast<size_t>(x) * pixelBytes, pixelBytes);
      std::swap(Current, Prior);
    }
  }
}

const uint8_t* PngReader::NextRow() {
  if (Interlaced) {
    // The passes wait for the first row asked for, so reading only the header and palette does not
    // pay for them.
    if (RowsGiven == 0) GatherPasses();
    return Whole.get() + static_cast<size_t>(RowsGiven++) * OutBytes;
  }
  ReadFiltered(Width, Current.get(), Prior.get());
  const uint8_t* row = Current.get() + FilterStep;
  // Kept as the next row's prior, it stays as it is until the row after.
  std::swap(Current, Prior);
  ++RowsGiven;
  // Already in the output layout, so the unfiltered row is given as it lies, without a copy. The
  // caller must leave it unchanged, since the next row is undone against it.
  if (Depth == 8 && ColourType != 3 && !HasKey) return row;
  // Out is written anew on each call, so a row given this way lasts only until the next one is
  // asked for.
  Expand(row, Width, Out.get());
  return Out.get();
}
