/*
 * Decides whether a picture's header is usable for a given purpose, and words the refusal when it
 * is not. CheckPictureHeader fetches the ordered list of limits for the use and passes each to
 * CheckLimit, which tests it with HeaderWithin and throws with the text from RefusalText. The
 * first limit broken ends the check, so the order decides which reason the user reads and lets
 * later tests rely on earlier ones. The palette size and offset helpers at the end apply the same
 * bit limit themselves.
 */
#include "bmp/PictureLimits.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "bmp/BmpFields.h"
#include "pc/RunError.h"
#include "shared/Globals.h"

namespace {

using enum Limit;

// What each use accepts, in the order its header is checked.
constexpr Limit ReadLimits[] = {Compression16, UncompressedWidth};
// NoOtherFormat comes first so that a PNG is named as one, instead of being refused for a
// meaningless bit count.
constexpr Limit ShownLimits[] = {NoOtherFormat, PaletteBits, ScreenRows, Compression16, UncompressedWidth};
// OutputSize must stay behind EightBits and RowWidth: it computes the palette size, which is
// itself refused for too many bits, and a padded row size that needs a sensible width.
constexpr Limit DepthMapLimits[] = {NoOtherFormat, EightBits, RowWidth, Compression16, BottomUp, RowCount, OutputSize};
constexpr Limit PatternLimits[] = {NoOtherFormat, EightBits, RowWidth, Compression16};
constexpr Limit PatternRowLimits[] = {KnownCompression};

// The span does not own its limits; it points into the constant arrays above.
struct UseLimits {
  PictureUse Use;
  std::span<const Limit> Limits;
};

constexpr UseLimits Table[] = {
    {PictureUse::Read, ReadLimits},
    {PictureUse::Shown, ShownLimits},
    {PictureUse::DepthMap, DepthMapLimits},
    {PictureUse::Pattern, PatternLimits},
    {PictureUse::PatternRows, PatternRowLimits},
    {PictureUse::Reported, {}},
};

std::span<const Limit> LimitsOf(PictureUse use) {
  for (const UseLimits& row : Table)
    if (row.Use == use) return row.Limits;
  // A use without a row in Table is accepted unchecked, just like Reported with its empty list, so
  // a new PictureUse needs a row there.
  return {};
}

// Picture formats users have at hand, known by the bytes they start with; read
// as BMP headers they would give a bit count or a size that means nothing.
struct OtherFormat {
  const char* Name;
  std::string_view Start;
  // RIFF also begins files that are not pictures, so WebP is recognised only by both marks.
  std::string_view AtEight = {};  // a second mark at offset 8, where the format has one
};

// Each mark is measured up to its first zero byte, so a mark containing one would be cut short
// there.
constexpr OtherFormat OtherFormats[] = {
    {"PNG", "\x89PNG\r\n\x1a\n"},
    {"JPEG", "\xFF\xD8\xFF"},
    {"GIF", "GIF87a"},
    {"GIF", "GIF89a"},
    {"WebP", "RIFF", "WEBP"},
};

// An empty mark matches anything, which lets formats without a second mark pass that test. The
// offset plus the mark's length must stay within the 54 header bytes.
bool HasAt(const uint8_t* bytes, size_t at, std::string_view mark) {
  return mark.empty() || std::memcmp(bytes + at, mark.data(), mark.size()) == 0;
}

// The header's first bytes as they stood in the file; nullptr when they are no known other format.
const char* OtherFormatOf(const BitmapHeader& h) {
  uint8_t bytes[BitmapHeadersSize];
  EncodeBitmapHeaders(h, bytes);
  for (const OtherFormat& format : OtherFormats)
    if (HasAt(bytes, 0, format.Start) && HasAt(bytes, 8, format.AtEight)) return format.Name;
  return nullptr;
}

// Zero is accepted; a negative width is not.
bool WidthFits(int32_t width) { return width >= 0 && width <= RowBufferSize; }

// The file a stereogram of this map writes: headers, palette block, rows.
int64_t OutputFileSize(const BitmapHeader& h) {
  // Summed in 64 bits so that a size beyond INT32_MAX can be seen. For 640 x 480 at 8 bits with
  // the rows right after the palette: 1078 + 307200 = 308278.
  return int64_t{OffBitsAfterPalette(h)} + int64_t{PaddedRowSize(h.Info.biWidth)} * h.Info.biHeight;
}

std::string Number(int64_t value) { return std::to_string(value); }

// Call only for a limit the header has broken: the NoOtherFormat text uses OtherFormatOf's result,
// which is null for any other header.
std::string RefusalText(Limit limit, const BitmapHeader& h, const std::string& file) {
  const BitmapInfoHeader& i = h.Info;
  switch (limit) {
    case NoOtherFormat:
      return file + " is a " + OtherFormatOf(h) + " picture, not a BMP: convert it with veltor-depthmap";
    case PaletteBits:
      return file + " has " + Number(i.biBitCount) + " bits per pixel, more colours than a 256-entry palette holds.";
    case EightBits:
      return file + " has " + Number(i.biBitCount) + " bits per pixel; depth maps and patterns must have 8.";
    case RowWidth:
    case UncompressedWidth:
      return file + " is " + Number(i.biWidth) + " pixels wide; rows of 0 to " + Number(RowBufferSize) +
             " pixels can be used.";
    case Compression16: return file + " has an unknown compression (" + Number(i.biCompression) + ").";
    case KnownCompression:
      return file + ": compression " + Number(i.biCompression) +
             " is neither none (0) nor RLE8 (1); patterns must be one of the two.";
    case ScreenRows: return file + ": a height of " + Number(i.biHeight) + " rows is beyond what the screen can count.";
    case BottomUp:
      return file + " has a negative height (" + Number(i.biHeight) +
             "): pictures stored top row first are not handled.";
    case RowCount:
      return file + " is " + Number(i.biHeight) + " rows high; at most " + Number(MaxRowCount) + " rows can be used.";
    case OutputSize: return file + ": the output would be larger than a BMP file can say.";
  }
  return file;
}

}  // namespace

bool HeaderWithin(Limit limit, const BitmapHeader& h) {
  const BitmapInfoHeader& i = h.Info;
  switch (limit) {
    case NoOtherFormat: return OtherFormatOf(h) == nullptr;
    case PaletteBits: return i.biBitCount <= MaxBitCount;
    case EightBits: return i.biBitCount == MaxBitCount;
    case RowWidth: return WidthFits(i.biWidth);
    // A compressed picture passes at any width here, since the limit concerns uncompressed rows
    // alone.
    case UncompressedWidth: return CompressionOf(i) != CompressionNone || WidthFits(i.biWidth);
    case Compression16: return i.biCompression >= INT16_MIN && i.biCompression <= INT16_MAX;
    case KnownCompression: return CompressionOf(i) == CompressionNone || CompressionOf(i) == CompressionRle8;
    case ScreenRows: return i.biHeight >= INT16_MIN && i.biHeight <= INT16_MAX;
    case BottomUp: return i.biHeight >= 0;
    // Negative heights pass this test; the depth map list has BottomUp before it to refuse them.
    case RowCount: return i.biHeight <= MaxRowCount;
    case OutputSize: return OutputFileSize(h) <= INT32_MAX;  // the palette count is checked before
  }
  return false;
}

void CheckLimit(Limit limit, const BitmapHeader& header, std::string_view name) {
  if (!HeaderWithin(limit, header)) Refuse(RefusalText(limit, header, std::string(name)));
}

void CheckPictureHeader(const BitmapHeader& header, PictureUse use, std::string_view name) {
  for (Limit limit : LimitsOf(use)) CheckLimit(limit, header, name);
}

int PaletteEntryCount(const BitmapHeader& header) {
  // Must come before the shift, which would give 16777216 entries for 24 bits. With 8 bits the
  // count is 256, with 4 it is 16.
  CheckLimit(Limit::PaletteBits, header, "the picture");
  return 1 << header.Info.biBitCount;
}

int32_t OffBitsAfterPalette(const BitmapHeader& header) {
  const int32_t paletteEnd = BitmapHeadersSize + 4 * PaletteEntryCount(header);
  // An offset pointing into the headers or palette is raised to the palette's end, 54 + 4 * 256 =
  // 1078 for 8 bits; a larger one is kept, gap included.
  return std::max(header.File.bfOffBits, paletteEnd);
}
