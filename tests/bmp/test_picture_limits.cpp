// The limits each use of a picture puts on a header: a header that breaks several
// is refused for the first its use checks, with that limit's message, and a use
// accepts what only other uses refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "bmp/BmpFile.h"
#include "bmp/PictureLimits.h"
#include "pc/RunError.h"
#include "support/TestSupport.h"

namespace {

// The messages in the tables spell this name out, so the two must change together.
constexpr const char* Name = "PIC.BMP";

// An 8-bit uncompressed 4 x 2 picture that every use takes.
BitmapHeader Plain() {
  // The limit cases each spoil a copy of this header, so whatever is refused comes from their own
  // change.
  BitmapHeader h = HeaderDefaults;
  h.Info.biWidth = 4;
  h.Info.biHeight = 2;
  return h;
}

// One header and the answer one use gives to it. Where Change breaks several limits at once,
// Message tells which of them is checked first.
struct LimitCase {
  const char* Label;
  PictureUse Use;
  std::function<void(BitmapHeader&)> Change;
  std::string Message;  // "" where the use takes the header
};

// Defined above the table on purpose: objects in one source file are initialised in order, and the
// table copies these strings as it is built.
const std::string Wide = "PIC.BMP is 3000 pixels wide; rows of 0 to 2048 pixels can be used.";
// The low 16 bits of 70000 are 4464, but the message gives the number as stored.
const std::string Compression70000 = "PIC.BMP has an unknown compression (70000).";

// The order differs by use: with both width and compression wrong, Shown names the compression and
// DepthMap the width. The output limit is tried on both sides: two rows of 4 bytes after an offset
// of INT32_MAX - 8 end exactly at INT32_MAX and pass, and one byte more is refused.
const LimitCase LimitCases[] = {
    {"shown: bits before the height", PictureUse::Shown,
     [](BitmapHeader& h) { h.Info.biBitCount = 24, h.Info.biHeight = 40000; },
     "PIC.BMP has 24 bits per pixel, more colours than a 256-entry palette holds."},
    {"shown: the height before compression and width", PictureUse::Shown,
     [](BitmapHeader& h) { h.Info.biHeight = 40000, h.Info.biWidth = 3000, h.Info.biCompression = 70000; },
     "PIC.BMP: a height of 40000 rows is beyond what the screen can count."},
    {"shown: compression before the width", PictureUse::Shown,
     [](BitmapHeader& h) { h.Info.biWidth = 3000, h.Info.biCompression = 70000; }, Compression70000},
    {"shown: an uncompressed row too wide", PictureUse::Shown, [](BitmapHeader& h) { h.Info.biWidth = 3000; }, Wide},
    {"shown: a wide RLE8 row is left to the decoder", PictureUse::Shown,
     [](BitmapHeader& h) { h.Info.biWidth = 3000, h.Info.biCompression = 1; }, ""},
    {"shown: 4 bits and a height below zero", PictureUse::Shown,
     [](BitmapHeader& h) { h.Info.biBitCount = 4, h.Info.biHeight = -7; }, ""},
    {"depth map: bits first", PictureUse::DepthMap,
     [](BitmapHeader& h) { h.Info.biBitCount = 4, h.Info.biWidth = 3000; },
     "PIC.BMP has 4 bits per pixel; depth maps and patterns must have 8."},
    {"depth map: the width before compression, also for RLE8", PictureUse::DepthMap,
     [](BitmapHeader& h) { h.Info.biWidth = 3000, h.Info.biCompression = 70000, h.Info.biHeight = -2; }, Wide},
    {"depth map: compression before the height", PictureUse::DepthMap,
     [](BitmapHeader& h) { h.Info.biCompression = 70000, h.Info.biHeight = -2; }, Compression70000},
    {"depth map: stored top row first", PictureUse::DepthMap, [](BitmapHeader& h) { h.Info.biHeight = -2; },
     "PIC.BMP has a negative height (-2): pictures stored top row first are not handled."},
    {"depth map: too many rows", PictureUse::DepthMap, [](BitmapHeader& h) { h.Info.biHeight = 32768; },
     "PIC.BMP is 32768 rows high; at most 32767 rows can be used."},
    {"depth map: an output one byte beyond 31 bits", PictureUse::DepthMap,
     [](BitmapHeader& h) { h.File.bfOffBits = INT32_MAX - 7; },  // then two rows of 4
     "PIC.BMP: the output would be larger than a BMP file can say."},
    {"depth map: an output that ends at the 31-bit edge", PictureUse::DepthMap,
     [](BitmapHeader& h) { h.File.bfOffBits = INT32_MAX - 8; }, ""},
    {"depth map: an unknown 16-bit compression ends at the first row instead", PictureUse::DepthMap,
     [](BitmapHeader& h) { h.Info.biCompression = 3; }, ""},
    {"pattern: bits first", PictureUse::Pattern, [](BitmapHeader& h) { h.Info.biBitCount = 24, h.Info.biWidth = -1; },
     "PIC.BMP has 24 bits per pixel; depth maps and patterns must have 8."},
    {"pattern: any height, and compression 3 until its rows are read", PictureUse::Pattern,
     [](BitmapHeader& h) { h.Info.biHeight = -40000, h.Info.biCompression = 3, h.File.bfOffBits = 0x7FFFFFF0; }, ""},
    {"pattern rows: neither none nor RLE8", PictureUse::PatternRows, [](BitmapHeader& h) { h.Info.biCompression = 3; },
     "PIC.BMP: compression 3 is neither none (0) nor RLE8 (1); patterns must be one of the two."},
    {"pattern rows: 65537 is RLE8 in 16 bits", PictureUse::PatternRows,
     [](BitmapHeader& h) { h.Info.biCompression = 65537; }, ""},
    {"read: compression before the width", PictureUse::Read,
     [](BitmapHeader& h) { h.Info.biWidth = 3000, h.Info.biCompression = 70000; }, Compression70000},
    {"read: an uncompressed row below zero", PictureUse::Read, [](BitmapHeader& h) { h.Info.biWidth = -1; },
     "PIC.BMP is -1 pixels wide; rows of 0 to 2048 pixels can be used."},
    {"read: any bit count", PictureUse::Read, [](BitmapHeader& h) { h.Info.biBitCount = 32; }, ""},
    {"reported: everything shown as it stands", PictureUse::Reported,
     [](BitmapHeader& h) {
       // Other uses refuse each of these: Shown the 24 bits, Read the width and the compression,
       // DepthMap the height.
       h.Info.biBitCount = 24, h.Info.biWidth = -3000, h.Info.biHeight = 1 << 30, h.Info.biCompression = 70000;
     },
     ""},
};

TEST(PictureLimits, EachUseRefusesTheFirstLimitItChecksWithThatLimitsMessage) {
  for (const LimitCase& c : LimitCases) {
    SCOPED_TRACE(c.Label);
    // A new header for each case, so no change carries over to the next.
    BitmapHeader header = Plain();
    c.Change(header);
    if (c.Message.empty()) {
      EXPECT_NO_THROW(CheckPictureHeader(header, c.Use, Name));
    } else {
      // The whole message is compared, because the wording is what tells one limit from another.
      EXPECT_EQ(RefusalOf([&] { CheckPictureHeader(header, c.Use, Name); }).Message, c.Message);
    }
  }
}

// The ground the table stands on: if the plain header were refused somewhere, a case there would
// prove nothing about its own change.
TEST(PictureLimits, APlainEightBitPictureServesEveryUse) {
  for (PictureUse use : {PictureUse::Read, PictureUse::Shown, PictureUse::DepthMap, PictureUse::Pattern,
                         PictureUse::PatternRows, PictureUse::Reported})
    EXPECT_NO_THROW(CheckPictureHeader(Plain(), use, Name));
}

// The plain picture's header with its first bytes replaced, as the reader takes such a file.
BitmapHeader Starting(const std::string& start) {
  uint8_t bytes[BitmapHeadersSize];
  EncodeBitmapHeaders(Plain(), bytes);
  // The longest start is 16 bytes, while width, height and bit count begin at offset 18 or later.
  // They keep their plain values, so the mark decides the outcome.
  std::memcpy(bytes, start.data(), start.size());
  BitmapHeader header;
  DecodeBitmapHeaders(bytes, header);
  return header;
}

struct FormatCase {
  const char* Label;
  // A std::string because some starts contain zero bytes; those are built with their length, 16,
  // since a bare literal would end at the first zero.
  std::string Start;
  const char* Format;  // nullptr: taken as a BMP
};

// Near misses stand beside the real marks: RIFF alone is not enough without WEBP at offset 8, and
// GIF needs 87a or 89a.
const FormatCase FormatCases[] = {
    {"PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "PNG"},
    {"JPEG", "\xFF\xD8\xFF\xE0", "JPEG"},
    {"GIF 87a", "GIF87a", "GIF"},
    {"GIF 89a", "GIF89a", "GIF"},
    {"WebP", std::string("RIFF\x24\0\0\0WEBPVP8 ", 16), "WebP"},
    {"RIFF of another kind", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), nullptr},
    {"a GIF version that is none", "GIF88a", nullptr},
    {"PNG's mark cut short", "\x89PNX", nullptr},
    {"JPEG's first two bytes alone", "\xFF\xD8\x00", nullptr},
};

TEST(PictureLimits, PicturesOfOtherFormatsAreNamedForWhatTheyAreWhereverAPictureIsUsed) {
  for (const FormatCase& c : FormatCases) {
    SCOPED_TRACE(c.Label);
    const BitmapHeader header = Starting(c.Start);
    for (PictureUse use : {PictureUse::Shown, PictureUse::DepthMap, PictureUse::Pattern}) {
      // A start that matches no known format is accepted even without "BM", so these uses do not
      // insist on the BMP mark itself.
      if (c.Format)
        EXPECT_EQ(RefusalOf([&] { CheckPictureHeader(header, use, Name); }).Message,
                  std::string("PIC.BMP is a ") + c.Format + " picture, not a BMP: convert it with veltor-depthmap");
      else
        EXPECT_NO_THROW(CheckPictureHeader(header, use, Name));
    }
    // The report shows such a file as it stands, and the reader reads its rows.
    EXPECT_NO_THROW(CheckPictureHeader(header, PictureUse::Reported, Name));
    EXPECT_NO_THROW(CheckPictureHeader(header, PictureUse::Read, Name));
  }
}

// A stored value is cut to 16 bits and read as signed: 65537 is 0x10001 and gives 1, 0xFFFF gives
// -1, and -65535, which is 0xFFFF0001, gives 1 again. This is why 65537 passes as RLE8 in the
// table above.
TEST(PictureLimits, CompressionIsTakenAsItsLow16BitsSigned) {
  BitmapInfoHeader info{};
  for (auto [stored, seen] : {std::pair{0, 0}, {1, 1}, {65536, 0}, {65537, 1}, {0xFFFF, -1}, {-65535, 1}}) {
    info.biCompression = stored;
    EXPECT_EQ(CompressionOf(info), seen) << stored;
  }
}

}  // namespace
