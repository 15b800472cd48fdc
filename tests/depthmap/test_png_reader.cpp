// The PNG reader against a second decoder: every kind of PNG ImageMagick writes
// (each colour type and bit depth, interlaced, every filter, stored, fixed and
// dynamic blocks) must give the rows stb_image gives, however its data is cut
// into chunks; and every damage must be refused with its reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "depthmap/DepthMap.h"
#include "depthmap/PictureDecoder.h"
#include "depthmap/PictureSource.h"
#include "depthmap/PngReader.h"
#include "depthmap/PngFixture.h"
#include "support/TestSupport.h"

namespace {

using png_fixture::Chunk;

// Holds what either decoder made, in one form so the two can be compared byte for byte. Bytes is
// the rows end to end, top row first, with no filter bytes and no padding; a 16-bit sample takes
// two bytes. Bytes stays empty when no picture was decoded.
struct Rows {
  int Width = 0, Height = 0, Channels = 0;
  bool Sixteen = false;
  std::vector<uint8_t> Bytes;
};

// The rows the reader gives; none for a picture of more pixels than `most`.
Rows OurRows(const std::vector<uint8_t>& png, int64_t most = PictureMaxPixels) {
  MemorySource source(png.data(), png.size());
  SourceReader in(source);
  PngReader reader(in, "PIC.PNG");
  // The size is already known once the reader is constructed, so an oversized claim is turned away
  // before rows are asked for. The cast comes before the product because two int sides can
  // overflow: 65536 x 65536 is past the range of an int.
  if (static_cast<int64_t>(reader.Width) * reader.Height > most) return {};
  reader.ReadToPixels();
  // Filled in only after ReadToPixels, since a tRNS chunk comes later in the file than the header
  // and adds an alpha channel to Channels.
  Rows rows{reader.Width, reader.Height, reader.Channels, reader.Sixteen, {}};
  // Bytes in one row: 37 pixels of 4 channels at 16 bits are 37 x 4 x 2 = 296.
  const size_t length = static_cast<size_t>(rows.Width) * static_cast<size_t>(rows.Channels) * (rows.Sixteen ? 2 : 1);
  for (int y = 0; y < rows.Height; ++y) {
    // NextRow is called exactly Height times, in order, and each row is copied out before the next
    // call, so nothing here relies on an earlier row's pointer staying good.
    const uint8_t* row = reader.NextRow();
    rows.Bytes.insert(rows.Bytes.end(), row, row + length);
  }
  return rows;
}

// The caller must pass the file's own depth, since stbi_load would bring 16-bit samples down to 8
// and the bytes could not match. The last argument of 0 keeps the channels the picture has,
// transparency included.
Rows StbRows(const std::vector<uint8_t>& png, bool sixteen) {
  Rows rows;
  rows.Sixteen = sixteen;
  const int size = static_cast<int>(png.size());
  void* pixels = sixteen ? static_cast<void*>(stbi_load_16_from_memory(png.data(), size, &rows.Width, &rows.Height, &rows.Channels, 0))
                         : static_cast<void*>(stbi_load_from_memory(png.data(), size, &rows.Width, &rows.Height, &rows.Channels, 0));
  // On failure Bytes stays empty, which the tests assert against before they compare, so that
  // stbi_failure_reason is shown.
  if (!pixels) return rows;
  const size_t length = static_cast<size_t>(rows.Width) * static_cast<size_t>(rows.Height) *
                        static_cast<size_t>(rows.Channels) * (sixteen ? 2 : 1);
  rows.Bytes.assign(static_cast<uint8_t*>(pixels), static_cast<uint8_t*>(pixels) + length);
  stbi_image_free(pixels);
  return rows;
}

// OurRows goes through the constructor, ReadToPixels and every row, so a refusal from any of these
// stages is caught here.
std::string RefusalFor(const std::vector<uint8_t>& png) {
  return RefusalOf([&] { OurRows(png); }).Message;
}

// PNG stores its numbers high byte first. The casts come before the shifts because a byte is
// promoted to a signed int, where 0x80 << 24 does not fit.
uint32_t Big32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
         static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The chunks of a PNG file, check sums left out.
std::vector<Chunk> ChunksOf(const std::vector<uint8_t>& png) {
  std::vector<Chunk> chunks;
  // The first 8 bytes are the PNG signature. A chunk is 12 bytes more than its data (length, kind,
  // check sum), so an IEND with no data still meets the condition exactly at the file's end. The
  // length is used as given, so the file must be whole.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = Big32(png, at);
    chunks.push_back({std::string(png.begin() + static_cast<ptrdiff_t>(at) + 4, png.begin() + static_cast<ptrdiff_t>(at) + 8),
                      std::vector<uint8_t>(png.begin() + static_cast<ptrdiff_t>(at) + 8,
                                           png.begin() + static_cast<ptrdiff_t>(at + 8 + length))});
    at += 12 + length;
  }
  return chunks;
}

// The same picture with its pixel data cut into chunks of `piece` bytes, other chunks between them.
std::vector<uint8_t> Rechunked(const std::vector<uint8_t>& png, size_t piece) {
  std::vector<Chunk> out;
  std::vector<uint8_t> data;
  for (const Chunk& chunk : ChunksOf(png)) {
    // Pixel data is held back until IEND. A chunk that stood between the last IDAT and IEND
    // therefore ends up ahead of the pixel data in the new file.
    if (chunk.Kind == "IDAT") {
      data.insert(data.end(), chunk.Data.begin(), chunk.Data.end());
      continue;
    }
    if (chunk.Kind == "IEND") {
      // `piece` must be above 0, or `at` would never advance; the caller uses 0 to mean the file
      // as written and does not come here with it.
      for (size_t at = 0; at < data.size(); at += piece) {
        out.push_back({"IDAT", std::vector<uint8_t>(data.begin() + static_cast<ptrdiff_t>(at),
                                                   data.begin() + static_cast<ptrdiff_t>(std::min(data.size(), at + piece)))});
        // Puts a text chunk after the first IDAT and then after every seventh: with pieces of 5
        // bytes, at 0, 35, 70 and so on. PNG itself wants its IDAT chunks in a row, so this asks
        // the reader to pick the compressed stream up again after something else.
        if (at % (7 * piece) == 0) out.push_back({"tEXt", {'n', 0, 'v'}});
      }
    }
    out.push_back(chunk);
  }
  return png_fixture::File(out);
}

// A 37 x 23 picture (odd sides, so the passes and the packed bits end unevenly)
// of colours that differ in both bytes of every 16-bit channel, a part of it transparent.
void WriteSource(const std::string& name) {
  std::string head = "P7\nWIDTH 37\nHEIGHT 23\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      // The remainders keep each sample within 16 bits: at x 36, y 22 red is 69758, which wraps to
      // 4222. Alpha is 0 in the first six columns, runs from 20000 to 39800 down the next six, and
      // is opaque from column 12 on.
      const int values[4] = {(x * 1777 + y * 263) % 65536, (x * 311 + y * 977 + 40000) % 65536, ((x + y) * 2999) % 65536,
                             x < 6 ? 0 : x < 12 ? 20000 + 900 * y : 65535};
      // High byte first, as the format stores samples when the maximum is above 255.
      for (int v : values) bytes.insert(bytes.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
    }
  WriteFileBytes(name, bytes);
}

}  // namespace

// For the tests that write files. Its name differs from the PngReader suite below because
// GoogleTest does not let TEST and TEST_F share one suite name.
class PngReaderTest : public WorkFolderTest {};

TEST_F(PngReaderTest, RowsAsStbImageGivesThemForEveryKindImageMagickWrites) {
  WriteSource("SOURCE.PAM");
  struct Case {
    const char* Options;
    // The values expected in the written file's header, checked below so that a case cannot
    // silently test another kind of PNG than it names.
    int Depth, Type;
    bool Interlaced;
    const char* Kind = "PNG";  // the kind of PNG ImageMagick writes
  } cases[] = {
      {"-alpha off -colorspace Gray -depth 1 -define png:bit-depth=1 -define png:color-type=0", 1, 0, false},
      {"-alpha off -colorspace Gray -depth 2 -define png:bit-depth=2 -define png:color-type=0", 2, 0, false},
      {"-alpha off -colorspace Gray -depth 4 -define png:bit-depth=4 -define png:color-type=0 -interlace PNG", 4, 0, true},
      {"-alpha off -colorspace Gray -depth 8 -define png:color-type=0 -quality 00", 8, 0, false},
      {"-alpha off -colorspace Gray -depth 16 -define png:color-type=0 -quality 95 -interlace PNG", 16, 0, true},
      {"-colorspace Gray -depth 8 -define png:color-type=4 -define png:compression-filter=1", 8, 4, false},
      {"-colorspace Gray -depth 16 -define png:color-type=4 -define png:compression-filter=3", 16, 4, false},
      {"-alpha off -depth 8 -define png:color-type=2 -define png:compression-filter=2", 8, 2, false},
      {"-alpha off -depth 8 -define png:color-type=2 -define png:compression-strategy=4 -interlace PNG", 8, 2, true},
      {"-alpha off -depth 16 -define png:color-type=2 -define png:compression-filter=4", 16, 2, false},
      {"-depth 8 -define png:color-type=6 -quality 95 -interlace PNG", 8, 6, true},
      {"-depth 16 -define png:color-type=6 -define png:compression-filter=4", 16, 6, false},
      {"-alpha off -monochrome -define png:color-type=3", 1, 3, false},
      {"-alpha off +dither -colors 3 -define png:color-type=3 -interlace PNG", 2, 3, true},
      {"-alpha off +dither -colors 13 -define png:bit-depth=4 -define png:color-type=3", 4, 3, false},
      {"+dither -colors 8 -define png:compression-strategy=4", 8, 3, false, "PNG8"},  // with transparency
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Options);
    std::string output;
    ASSERT_TRUE(RunCommand(std::string("convert SOURCE.PAM ") + c.Options + " " + c.Kind + ":PIC.PNG 2>&1", output)) << output;
    const std::vector<uint8_t> png = ReadFileBytes("PIC.PNG");
    // The signature (8 bytes) and the whole IHDR chunk (25) make 33, so the header bytes read
    // below exist: bit depth at 24, colour type at 25, interlacing at 28.
    ASSERT_GE(png.size(), 33u);
    // What ImageMagick was asked for is what it wrote.
    EXPECT_EQ(png[24], c.Depth);
    EXPECT_EQ(png[25], c.Type);
    EXPECT_EQ(png[28], c.Interlaced ? 1 : 0);
    const Rows theirs = StbRows(png, c.Depth == 16);
    ASSERT_FALSE(theirs.Bytes.empty()) << stbi_failure_reason();
    // 0 leaves the file as it is. At 1 every compressed byte has its own chunk, so the zlib header
    // and any code longer than a byte are split; 5 gives cuts at other places. stb_image's rows
    // come from the uncut file.
    for (size_t piece : {size_t{0}, size_t{1}, size_t{5}}) {
      SCOPED_TRACE(piece);
      const Rows ours = OurRows(piece ? Rechunked(png, piece) : png);
      EXPECT_EQ(ours.Width, theirs.Width);
      EXPECT_EQ(ours.Height, theirs.Height);
      EXPECT_EQ(ours.Channels, theirs.Channels);
      EXPECT_TRUE(ours.Bytes == theirs.Bytes);
    }
  }
}

TEST(PngReader, TransparentColoursAndPalettesAsStbImageTakesThem) {
  using namespace png_fixture;
  // Each row starts with its filter byte, 0. In the 2-bit case 00011011 is levels 0, 1, 2, 3 and
  // the next byte adds a 1, so columns 1 and 4 turn transparent. The 16-bit values 0x1234 and
  // 0x1235 differ only in the low byte, and the RGB colours only in blue, so a partial comparison
  // would show. The palette gives two alphas for three entries: pixels 2, 1, 0 get 255, 128, 255.
  struct Case {
    const char* What;
    std::vector<uint8_t> Png;
    bool Sixteen;
  } cases[] = {
      {"grey 2-bit, level 1 transparent",
       Picture(Header(5, 2, 2, 0), {{0, 0b00011011, 0b01000000}, {0, 0b11100100, 0b10000000}}, {{"tRNS", {0, 1}}}), false},
      {"grey 16-bit, one value transparent",
       Picture(Header(2, 1, 16, 0), {{0, 0x12, 0x34, 0x12, 0x35}}, {{"tRNS", {0x12, 0x34}}}), true},
      {"RGB 8-bit, one colour transparent",
       Picture(Header(2, 1, 8, 2), {{0, 1, 2, 3, 1, 2, 4}}, {{"tRNS", {0, 1, 0, 2, 0, 3}}}), false},
      {"palette of 3, the second half opaque",
       Picture(Header(3, 1, 8, 3), {{0, 2, 1, 0}}, {{"PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90}}, {"tRNS", {255, 128}}}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const Rows theirs = StbRows(c.Png, c.Sixteen), ours = OurRows(c.Png);
    ASSERT_FALSE(theirs.Bytes.empty()) << stbi_failure_reason();
    EXPECT_EQ(ours.Channels, theirs.Channels);
    EXPECT_TRUE(ours.Bytes == theirs.Bytes);
  }
}

TEST(PngReader, DamageIsRefusedWithItsReason) {
  using namespace png_fixture;
  const Chunk grey = Header(4, 2, 8, 0);
  const std::vector<std::vector<uint8_t>> rows = {{0, 1, 2, 3, 4}, {0, 5, 6, 7, 8}};
  const std::vector<uint8_t> sound = Picture(grey, rows);
  // The signature and header chunk end at byte 33, so 20 falls inside the header and 33 leaves it
  // whole with nothing after it.
  const auto cut = [&](size_t size) { return std::vector<uint8_t>(sound.begin(), sound.begin() + static_cast<ptrdiff_t>(size)); };
  std::vector<uint8_t> data;
  for (const auto& row : rows) data.insert(data.end(), row.begin(), row.end());
  // Wraps any zlib stream under the same good header, so that only the compressed data can be the
  // reason for a refusal.
  const auto withData = [&](std::vector<uint8_t> zlib) { return File({grey, {"IDAT", zlib}, {"IEND", {}}}); };
  // farBack begins as a zlib header alone. The bytes added below are read lowest bit first: 1
  // (last block), then 1, 0 (fixed codes), then 0000001, which is code 257, a length of 3, then
  // 00000, a distance of 1. Nothing has been written yet, so even one byte back is too far.
  std::vector<uint8_t> badHeader = Stored(data), badBlock = Stored(data), farBack = {0x78, 0x01};
  // The low four bits name the compression method, and zlib data has 8 there; 0x79 makes it 9.
  badHeader[0] = 0x79;
  badBlock[2] = 0x07;  // a last block of kind 3
  // A fixed block whose first code is a length: it would copy from before the start.
  farBack.insert(farBack.end(), {0x03, 0x02, 0x00});
  // Why is only a part of the message. Among the cases, 0x0F holds the 4-bit colours 0 and 15
  // against a palette of one entry; filter 5 is one past PNG's last, 4; and the capital first
  // letter of ZZZZ marks a chunk a reader may not skip.
  struct Case {
    const char* What;
    std::vector<uint8_t> Png;
    const char* Why;
  } cases[] = {
      {"cut inside the header", cut(20), "the file ends inside its header"},
      {"cut after the header", cut(33), "the file ends before its last row"},
      {"cut inside the pixel data", cut(50), "the file ends before its last row"},
      {"no pixel data", File({grey, {"IEND", {}}}), "it ends before its pixels"},
      {"no rows", File({Header(4, 0, 8, 0), {"IEND", {}}}), "its header gives a size of 4 x 0"},
      {"no columns", File({Header(0, 2, 8, 0), {"IEND", {}}}), "its header gives a size of 0 x 2"},
      {"a width PNG has not", File({Header(0x80000000u, 2, 8, 0), {"IEND", {}}}), "a size of 2147483648 x 2"},
      {"a bit depth PNG has not", File({Header(4, 2, 3, 0), {"IEND", {}}}), "colour type 0 with 3 bits"},
      {"a palette picture with no palette", Picture(Header(2, 1, 8, 3), {{0, 0, 0}}), "no palette"},
      {"a colour past the palette", Picture(Header(3, 1, 8, 3), {{0, 0, 1, 2}}, {{"PLTE", {1, 2, 3, 4, 5, 6}}}),
       "a pixel whose colour lies past the end of its palette"},
      {"a 4-bit colour past the palette", Picture(Header(2, 1, 4, 3), {{0, 0x0F}}, {{"PLTE", {1, 2, 3}}}),
       "a pixel whose colour lies past the end of its palette"},
      {"more transparency than palette", Picture(Header(1, 1, 8, 3), {{0, 0}}, {{"PLTE", {1, 2, 3}}, {"tRNS", {1, 2}}}),
       "transparency does not fit"},
      {"an unknown filter", Picture(grey, {{5, 1, 2, 3, 4}, {0, 5, 6, 7, 8}}), "a row whose filter PNG does not have"},
      {"a chunk that must be known", Picture(grey, rows, {{"ZZZZ", {}}}), "a chunk \"ZZZZ\" that PNG requires"},
      {"no zlib header", withData(badHeader), "does not begin as zlib data does"},
      {"a block of kind 3", withData(badBlock), "a compressed block of an unknown kind"},
      {"a copy from before the start", withData(farBack), "a distance back past the start"},
      {"data that ends too soon", withData(Stored({0, 1, 2, 3, 4})), "compressed data ends before its last row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string message = RefusalFor(c.Png);
    // rfind from position 0 can match only at the start, so this checks that the message begins
    // with these words.
    EXPECT_EQ(message.rfind("PIC.PNG could not be decoded (", 0), 0u) << message;
    EXPECT_NE(message.find(c.Why), std::string::npos) << message;
  }
}

TEST_F(PngReaderTest, AnyByteChangedIsReadOrRefusedWithAReason) {
  WriteSource("SOURCE.PAM");
  std::string output;
  ASSERT_TRUE(RunCommand("convert SOURCE.PAM -depth 8 -define png:color-type=6 -quality 95 PNG:PIC.PNG 2>&1", output));
  const std::vector<uint8_t> png = ReadFileBytes("PIC.PNG");
  const std::string tail = "): it is damaged or cut short; open it in an image editor and save it again as a PNG";
  int refused = 0;
  // Starts past the signature, and changes one byte at a time in a fresh copy.
  for (size_t at = 8; at < png.size(); ++at) {
    std::vector<uint8_t> changed = png;
    // The product is taken before the `| 1`, which keeps the lowest bit set, so the mask is never
    // 0 and the byte really changes: at 8, 296 | 1 is 297, cut to 41.
    changed[at] ^= static_cast<uint8_t>(at * 37 | 1);
    try {
      // The true picture has 851 pixels. Changing byte 18, in the width, claims 39717 x 23, which
      // is over the limit and returns without a refusal. A change that still decodes also passes;
      // an exception other than a Refusal fails the test.
      OurRows(changed, 10000);  // a changed size may claim what veltor-depthmap refuses from the header
    } catch (const Refusal& refusal) {
      ++refused;
      SCOPED_TRACE(at);
      // A reason between the brackets, whole, and the advice after it.
      const size_t open = refusal.Message.find(" (");
      ASSERT_NE(open, std::string::npos) << refusal.Message;
      // The 2 is the length of " (", so the message must hold at least one character of reason
      // between that and the tail.
      EXPECT_GT(refusal.Message.size(), open + 2 + tail.size()) << refusal.Message;
      EXPECT_TRUE(refusal.Message.ends_with(tail)) << refusal.Message;
    }
  }
  // Without this the test would pass even if no change were ever refused and the checks above
  // never ran.
  EXPECT_GT(refused, 0);
}
