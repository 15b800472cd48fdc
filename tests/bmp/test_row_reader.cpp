// ReadPixelRow on data alone, so every offset below is an offset into the data:
// RLE8 rows through the decoder on bytes in memory, uncompressed rows (and the
// cases where files matter) on files. RowBuffer starts filled with Kept before
// the first call, so entries a row does not reach show as Kept.
#include <cstring>

#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "bmp/Rle8.h"
#include "pc/RunError.h"
#include "support/TestSupport.h"

namespace {

// None of the two case tables' data bytes holds this value, so an entry that still shows it was
// not written by the row under test.
constexpr uint8_t Kept = 0xEE;
constexpr int32_t Uncompressed = 0;
constexpr int32_t Rle8 = 1;
const char* const DataName = "ROW.BMP";

// Sets just the three fields a row read is given here; height, image size and the rest stay zero
// through the empty braces.
BitmapInfoHeader Info(int32_t compression, int32_t width) {
  BitmapInfoHeader info{};
  info.biCompression = compression;
  info.biWidth = width;
  info.biBitCount = 8;
  return info;
}

// Copies the entries out of the shared RowBuffer, so a later read can't change a row already
// taken. The count must stay within the buffer's 2048 entries.
std::vector<uint8_t> RowPrefix(size_t count) { return std::vector<uint8_t>(RowBuffer, RowBuffer + count); }

class RowReaderTest : public WorkFolderTest {
 protected:
  // The fill comes last, after the globals are reset, so the reset cannot disturb it. sizeof
  // covers the whole array, which lets a test look for Kept at any entry.
  void SetUp() override {
    WorkFolderTest::SetUp();
    ResetGlobals();
    std::memset(RowBuffer, Kept, sizeof RowBuffer);
  }
};

// The expected state after one call. Ending Row with a K also checks that nothing was stored
// behind the last pixel.
struct RowAfterCall {
  std::vector<uint8_t> Row;  // RowBuffer's first Row.size() entries
  // Byte offset into the data after the call, which shows whether closing pairs and pad bytes were
  // consumed as well as pixels.
  int64_t Position;
};

// The calls of a case run in turn on one source with no refill of RowBuffer between them, so a
// later expected row can hold entries that an earlier call stored.
struct RowCase {
  const char* Name;
  int32_t Compression;
  int32_t Width;
  RlePairRecord PairBefore;  // what an earlier call left
  std::vector<uint8_t> Data;
  std::vector<RowAfterCall> Calls;
  // The last count and value pair read, after all calls: {0, 0} when the data closed with an end
  // of line, {0, 1} with an end of bitmap.
  RlePairRecord PairAfter;
};

constexpr uint8_t K = Kept;

// RLE8 data is read in pairs: a count and a value, or a zero followed by 0 (end of line), 1 (end
// of bitmap), 2 (delta, then right and up) or the length of an absolute run. In
// DeltaUpHandsOutSkippedRowsAsZero, 01 05 stores 5 and the delta moves 1 right and 2 up, so call
// one ends at offset 6 with 5, 0, 0. Call two gives zeros without moving. Call three resumes at
// column 1 + 1 = 2, stores 6 and takes the end of line. Call four reads the end of bitmap and
// leaves the row as it was.
const RowCase RowCases[] = {
    {"RunThenAbsoluteRun", Rle8, 7, {0, 0},
     {0x03, 0x07, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00},
     {{{7, 7, 7, 1, 2, 3, 4, K}, 10}}, {0, 0}},
    {"OddAbsoluteRunDropsItsPadByte", Rle8, 5, {0, 0},
     {0x00, 0x05, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x00, 0x00, 0x00},
     {{{10, 11, 12, 13, 14, K}, 10}}, {0, 0}},
    {"FullRowThenEndOfLine", Rle8, 3, {0, 0},
     {0x03, 0x05, 0x00, 0x00, 0x02, 0x06, 0x01, 0x07, 0x00, 0x00},
     {{{5, 5, 5, K}, 4}, {{6, 6, 7, K}, 10}}, {0, 0}},
    {"EndOfLineThenEndOfBitmapTakesOneMoreCall", Rle8, 2, {0, 0},
     {0x02, 0x09, 0x00, 0x00, 0x00, 0x01},
     {{{9, 9, K}, 4}, {{9, 9, K}, 6}}, {0, 1}},
    {"EndOfBitmapInTheMiddleEndsTheRowAndTheNextGoesOn", Rle8, 4, {0, 0},
     {0x02, 0x05, 0x00, 0x01, 0x02, 0x07, 0x00, 0x00},
     {{{5, 5, K}, 4}, {{7, 7, K}, 8}}, {0, 0}},
    {"EndOfBitmapRightAfterTheLastRun", Rle8, 2, {0, 0},
     {0x01, 0x03, 0x01, 0x04, 0x00, 0x01},
     {{{3, 4, K}, 6}}, {0, 1}},
    {"WithoutEndOfLineThePairAfterAFullRowIsLost", Rle8, 2, {0, 0},
     {0x02, 0x01, 0x02, 0x02, 0x02, 0x03},
     {{{1, 1, K}, 4}, {{3, 3, K}, 6}}, {2, 3}},
    {"ShortRowKeepsOlderEntries", Rle8, 5, {0, 0},
     {0x02, 0x04, 0x00, 0x00},
     {{{4, 4, K, K, K, K}, 4}}, {0, 0}},
    {"RunPastTheWidthIsStoredWhole", Rle8, 2, {0, 0},
     {0x03, 0x08, 0x00, 0x00},
     {{{8, 8, 8, K}, 4}}, {0, 0}},
    {"WidthBeyondTheBufferDecodesShortRows", Rle8, 4000, {0, 0},
     {0x03, 0x01, 0x00, 0x00},
     {{{1, 1, 1, K}, 4}}, {0, 0}},
    {"AtTheEndTheKeptPairIsDecodedAgain", Rle8, 4, {3, 8},
     {},
     {{{8, 8, 8, K}, 0}}, {3, 8}},
    {"AtTheEndAfterAWellFormedRowNothingIsStored", Rle8, 3, {0, 1},
     {},
     {{{K, K, K}, 0}}, {0, 1}},
    {"DeltaRightSkipsPixelsAsZero", Rle8, 4, {0, 0},
     {0x01, 0x01, 0x00, 0x02, 0x02, 0x00, 0x01, 0x03, 0x00, 0x00},
     {{{1, 0, 0, 3, K}, 10}}, {0, 0}},
    {"DeltaUpHandsOutSkippedRowsAsZero", Rle8, 3, {0, 0},
     {0x01, 0x05, 0x00, 0x02, 0x01, 0x02, 0x01, 0x06, 0x00, 0x00, 0x00, 0x01},
     {{{5, 0, 0, K}, 6}, {{0, 0, 0, K}, 6}, {{0, 0, 6, K}, 10}, {{0, 0, 6, K}, 12}}, {0, 1}},
    {"DeltaOneRowUpResumesAtItsColumn", Rle8, 4, {0, 0},
     {0x02, 0x05, 0x00, 0x02, 0x01, 0x01, 0x01, 0x07, 0x00, 0x00},
     {{{5, 5, 0, 0, K}, 6}, {{0, 0, 0, 7, K}, 10}}, {0, 0}},
    {"UncompressedRowsSkipTheirPad", Uncompressed, 3, {0, 0},
     {1, 2, 3, 0, 4, 5, 6, 0},
     {{{1, 2, 3, K}, 4}, {{4, 5, 6, K}, 8}}, {0, 0}},
    {"UncompressedLastRowWithoutItsPadEndsTheFile", Uncompressed, 3, {0, 0},
     {1, 2, 3},
     {{{1, 2, 3, K}, 4}}, {0, 0}},
    {"UncompressedRowOfNoPixelsReadsNothing", Uncompressed, 0, {0, 0},
     {9, 9, 9, 9},
     {{{K}, 0}}, {0, 0}},
    {"UncompressedRowsLeaveThePairAlone", Uncompressed, 2, {4, 5},
     {1, 2, 0, 0},
     {{{1, 2, K}, 4}}, {4, 5}},
};

// GoogleTest finds this by the argument's namespace and prints the case's name in place of a dump
// of its bytes, so it has to stay in the same namespace as RowCase.
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.Name; }

// GoogleTest builds a new fixture for each parameter, so SetUp refills RowBuffer and resets the
// globals between cases.
class RowReaderCases : public RowReaderTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowReaderCases, FillsRowBufferAndMovesToTheNextRow) {
  const RowCase& c = GetParam();
  // Set after SetUp's reset. A decoder already at the end of its data falls back on this pair: {3,
  // 8} with no data yields 8, 8, 8.
  RlePair = c.PairBefore;
  if (c.Compression == Rle8) {
    Rle8Bytes bytes;
    bytes.Data = c.Data;
    for (size_t call = 0; call < c.Calls.size(); ++call) {
      SCOPED_TRACE("call " + std::to_string(call + 1));
      // The decoder takes the width directly and needs no header or file; the uncompressed branch
      // goes through ReadPixelRow instead.
      DecodeRle8Row(bytes, c.Width);
      // The expected row's length decides how much of RowBuffer is compared, so a case can list as
      // many trailing K entries as it wants checked.
      EXPECT_EQ(RowPrefix(c.Calls[call].Row.size()), c.Calls[call].Row);
      EXPECT_EQ(bytes.Position(), c.Calls[call].Position);
    }
  } else {
    WriteFileBytes(DataName, c.Data);
    // Opened once, outside the loop, because each call has to go on where the one before stopped.
    RowSource file{ByteFile::OpenRead(DataName)};
    for (size_t call = 0; call < c.Calls.size(); ++call) {
      SCOPED_TRACE("call " + std::to_string(call + 1));
      ReadPixelRow(file, Info(c.Compression, c.Width));
      EXPECT_EQ(RowPrefix(c.Calls[call].Row.size()), c.Calls[call].Row);
      EXPECT_EQ(file.Position(), c.Calls[call].Position);
    }
  }
  // Checked on both paths: uncompressed reads must leave the pair as set, such as {4, 5}, while
  // RLE8 reads replace it with the last pair they took.
  EXPECT_EQ(RlePair.Count, c.PairAfter.Count);
  EXPECT_EQ(RlePair.Value, c.PairAfter.Value);
}

// The names become part of the test names, so they must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, RowReaderCases, ::testing::ValuesIn(RowCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// What a file outside the row reader's rules leads to.
enum class Ending { Stop, Refused };

// Kind selects which exception is expected. Code is compared for a Stop alone, so the 0 in a
// Refused entry has no effect.
struct FailCase {
  const char* Name;
  int32_t Compression;
  int32_t Width;
  std::vector<uint8_t> Data;
  Ending Kind;
  int Code;  // the exit code of a stop
};

// Joins the unit repeated and then the tail; with times 0 the tail stands alone. {0xFF, 0x01}
// eight times is 16 bytes that decode to 8 * 255 = 2040 pixels, leaving 8 free entries in the
// buffer, so a tail run of 9 goes past it.
std::vector<uint8_t> Repeat(std::vector<uint8_t> unit, int times, std::vector<uint8_t> tail) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < times; ++i) bytes.insert(bytes.end(), unit.begin(), unit.end());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// In the cases past the buffer, eight full runs fill entries 0..2039 first.
const FailCase FailCases[] = {
    {"CompressionTwoEndsQuietly", 2, 4, {1, 2, 3, 4}, Ending::Stop, 0},
    {"CompressionThreeEndsQuietly", 3, 4, {1, 2, 3, 4}, Ending::Stop, 0},
    {"NegativeCompressionEndsQuietly", -1, 4, {1, 2, 3, 4}, Ending::Stop, 0},
    {"CompressionBeyond16BitsIsRefused", 65536, 4, {1, 2, 3, 4}, Ending::Refused, 0},
    {"CompressionBelow16BitsIsRefused", -40000, 4, {1, 2, 3, 4}, Ending::Refused, 0},
    {"UncompressedRowCutShort", Uncompressed, 4, {1, 2}, Ending::Stop, ErrorDiskRead},
    {"UncompressedReadAtTheEnd", Uncompressed, 1, {}, Ending::Stop, ErrorDiskRead},
    {"UncompressedRowWiderThanTheBuffer", Uncompressed, 2049, std::vector<uint8_t>(2052, 1), Ending::Refused, 0},
    {"UncompressedNegativeWidth", Uncompressed, -1, {1, 2, 3, 4}, Ending::Refused, 0},
    {"UncompressedWidthBeyond16Bits", Uncompressed, 70000, {1, 2, 3, 4}, Ending::Refused, 0},
    {"PairCutInHalf", Rle8, 4, {0x02}, Ending::Stop, ErrorDiskRead},
    {"AbsoluteRunCutByTheEnd", Rle8, 5, {0x00, 0x05, 0x01, 0x02}, Ending::Stop, ErrorDiskRead},
    {"AbsoluteRunMissingItsPadByte", Rle8, 3, {0x00, 0x03, 0x01, 0x02, 0x03}, Ending::Stop, ErrorDiskRead},
    {"DeltaCutByTheEnd", Rle8, 4, {0x00, 0x02, 0x05}, Ending::Stop, ErrorDiskRead},
    {"EncodedRunPastTheBuffer", Rle8, 4096, Repeat({0xFF, 0x01}, 8, {0x09, 0x02, 0x00, 0x00}), Ending::Refused, 0},
    {"AbsoluteRunPastTheBuffer", Rle8, 4096,
     Repeat({0xFF, 0x01}, 8, {0x00, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x00, 0x00}), Ending::Refused, 0},
    {"DeltaRightPastTheBuffer", Rle8, 4096, Repeat({0xFF, 0x01}, 8, {0x00, 0x02, 0x09, 0x00}), Ending::Refused, 0},
    {"DeltaUpToAColumnPastTheBuffer", Rle8, 4096, Repeat({0xFF, 0x01}, 8, {0x00, 0x02, 0x09, 0x01}),
     Ending::Refused, 0},
};

void PrintTo(const FailCase& c, std::ostream* out) { *out << c.Name; }

class RowReaderFailures : public RowReaderTest, public ::testing::WithParamInterface<FailCase> {};

// Runs on real files for RLE8 too, since a refusal has to name the file and the check of the
// compression value belongs to ReadPixelRow.
TEST_P(RowReaderFailures, StopOrRefuseAsTheRulesSay) {
  const FailCase& c = GetParam();
  WriteFileBytes(DataName, c.Data);
  // Declared outside the try block so that the handler can still ask for the position after the
  // exception.
  RowSource file{ByteFile::OpenRead(DataName)};
  try {
    ReadPixelRow(file, Info(c.Compression, c.Width));
    ADD_FAILURE() << "the row was read";
  } catch (const ProgramStop& stop) {
    // An assertion rather than an expectation: with the wrong kind of ending the remaining checks
    // would mean nothing, and the message shows what happened.
    ASSERT_EQ(c.Kind, Ending::Stop) << stop.Message;
    EXPECT_EQ(stop.Code, c.Code);
    // Code 0 marks the compression values that end the program without an error text; the position
    // shows that the value is judged before any pixel is read.
    if (c.Code == 0) {
      EXPECT_EQ(stop.Message, "");
      EXPECT_EQ(file.Position(), 0) << "nothing is read before the quiet end";
    }
  } catch (const Refusal& refusal) {
    ASSERT_EQ(c.Kind, Ending::Refused) << refusal.Message;
    EXPECT_NE(refusal.Message.find(DataName), std::string::npos) << refusal.Message;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, RowReaderFailures, ::testing::ValuesIn(FailCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Row r, pixel x of a generated uncompressed file.
uint8_t StoredPixel(int r, int x) { return static_cast<uint8_t>(r * 31 + x * 7 + 1); }

TEST_F(RowReaderTest, UncompressedRowsReadTheWidthAndSkipThePad) {
  // The pad fills a row up to a multiple of four: 101 + 3 = 104 and 2047 + 1 = 2048. Width 2048
  // fills the buffer exactly.
  struct { int32_t Width; int Pad; } widths[] = {{100, 0}, {101, 3}, {2047, 1}, {2048, 0}};
  for (auto [width, pad] : widths) {
    SCOPED_TRACE("width " + std::to_string(width));
    constexpr int Rows = 3;
    std::vector<uint8_t> data;
    for (int r = 0; r < Rows; ++r) {
      for (int x = 0; x < width; ++x) data.push_back(StoredPixel(r, x));
      // The pad is not zero, so a reader that took it for pixels would be seen: at width 101, row
      // 1 would begin with 0xAA instead of StoredPixel(1, 0) = 32.
      data.insert(data.end(), static_cast<size_t>(pad), 0xAA);
    }
    WriteFileBytes(DataName, data);
    RowSource file{ByteFile::OpenRead(DataName)};
    for (int r = 0; r < Rows; ++r) {
      ReadPixelRow(file, Info(Uncompressed, width));
      std::vector<uint8_t> expected;
      for (int x = 0; x < width; ++x) expected.push_back(StoredPixel(r, x));
      EXPECT_EQ(RowPrefix(static_cast<size_t>(width)), expected) << "row " << r;
      // At width 101 the positions are 104, 208 and 312, so the pad is skipped by the call that
      // reads its row, not by the next one.
      EXPECT_EQ(file.Position(), static_cast<int64_t>(r + 1) * (width + pad));
    }
    EXPECT_TRUE(file.AtEnd());
  }
}

// Eight runs of 255 fill entries 0 to 2039 and the run of 8 fills 2040 to 2047. The checks look at
// both sides of that seam and at the last entry.
TEST_F(RowReaderTest, Rle8RowMayFillTheWholeBuffer) {
  WriteFileBytes(DataName, Repeat({0xFF, 0x01}, 8, {0x08, 0x02, 0x00, 0x00}));
  RowSource file{ByteFile::OpenRead(DataName)};
  ReadPixelRow(file, Info(Rle8, 2048));
  EXPECT_EQ(RowBuffer[0], 1);
  EXPECT_EQ(RowBuffer[2039], 1);
  EXPECT_EQ(RowBuffer[2040], 2);
  EXPECT_EQ(RowBuffer[2047], 2);
  // The end-of-line pair is still taken when the buffer is full.
  EXPECT_TRUE(file.AtEnd());
}

// RlePair is a global and not part of a RowSource, so closing one file and opening another doesn't
// clear it.
TEST_F(RowReaderTest, KeptPairCarriesOverToTheNextFile) {
  // The first file ends on a run without a closing pair; a call on a second file
  // already at its end decodes that run again.
  WriteFileBytes("A.BMP", {0x02, 0x05});
  WriteFileBytes("B.BMP", {});
  {
    RowSource first{ByteFile::OpenRead("A.BMP")};
    ReadPixelRow(first, Info(Rle8, 2));
  }
  // Wipes the first file's row, so the fives found below must come from the second call.
  std::memset(RowBuffer, Kept, sizeof RowBuffer);
  RowSource second{ByteFile::OpenRead("B.BMP")};
  ReadPixelRow(second, Info(Rle8, 4));
  // The kept run holds two pixels while the width is 4, so the third entry stays untouched.
  EXPECT_EQ(RowPrefix(3), (std::vector<uint8_t>{5, 5, Kept}));
  EXPECT_EQ(RlePair.Count, 2);
  EXPECT_EQ(RlePair.Value, 5);
}

// A depth map with an upward delta: its first row ends at the delta, the next
// is owed as zeros, the third resumes at column 1.
const std::vector<uint8_t> DeltaRows = {0x01, 0x05, 0x00, 0x02, 0x00, 0x02, 0x01, 0x06, 0x00, 0x00};

// Both sources share RowBuffer, but the rows still owed after a delta belong to the depth source.
// Reading a pattern row in between must neither use up the zero row nor lose the column where the
// third row resumes.
TEST_F(RowReaderTest, OwedRowsStayWithTheirFileWhenTwoFilesAlternate) {
  WriteFileBytes("DEPTH.BMP", DeltaRows);
  WriteFileBytes("PATTERN.BMP", {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0});
  RowSource depth{ByteFile::OpenRead("DEPTH.BMP")};
  RowSource pattern{ByteFile::OpenRead("PATTERN.BMP")};
  const std::vector<std::vector<uint8_t>> depthRows = {{5, 0}, {0, 0}, {0, 6}};
  const std::vector<std::vector<uint8_t>> patternRows = {{1, 2}, {3, 4}, {5, 6}};
  for (size_t r = 0; r < 3; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    ReadPixelRow(pattern, Info(Uncompressed, 2));
    // Compared before the depth read, which overwrites the same buffer.
    EXPECT_EQ(RowPrefix(2), patternRows[r]);
    ReadPixelRow(depth, Info(Rle8, 2));
    EXPECT_EQ(RowPrefix(2), depthRows[r]);
  }
}

// After its first call the source owes a zero row. Moving the file, or reading it through a new
// RowSource, must drop that debt along with the resume column.
TEST_F(RowReaderTest, OwedRowsAreForgottenWhenTheFileMovesOrIsOpenedAgain) {
  WriteFileBytes("DEPTH.BMP", DeltaRows);
  RowSource depth{ByteFile::OpenRead("DEPTH.BMP")};
  ReadPixelRow(depth, Info(Rle8, 2));
  depth.File.Seek(0);  // rewound to its pixel data, as the pattern file is
  ReadPixelRow(depth, Info(Rle8, 2));
  EXPECT_EQ(RowPrefix(2), (std::vector<uint8_t>{5, 0})) << "read from the start again, not an owed row";
  // Offset 6: two bytes for the first run and four for the delta.
  const int64_t afterDelta = depth.Position();
  depth.File.Close();
  RowSource again{ByteFile::OpenRead("DEPTH.BMP")};
  // The new source stands exactly where the old one still owed rows, so the position alone must
  // not bring them back. It decodes 01 06 as a fresh row.
  again.File.Seek(afterDelta);
  std::memset(RowBuffer, Kept, sizeof RowBuffer);
  ReadPixelRow(again, Info(Rle8, 2));
  EXPECT_EQ(RowPrefix(2), (std::vector<uint8_t>{6, Kept})) << "the data after the delta, from column 0";
}

// The width limit of 2048 applies to uncompressed pictures; RLE8 passes at 5000 because its rows
// are bounded while they are decoded. Compression 2 passes here although a row read would end the
// program, while 40000 is refused for lying outside the signed 16-bit range.
TEST_F(RowReaderTest, HeaderCheckRefusesWhatTheReaderCannotHold) {
  struct { int32_t Compression, Width; bool Refused; } cases[] = {
      {Uncompressed, 2048, false}, {Uncompressed, 2049, true}, {Uncompressed, -1, true},
      {Rle8, 5000, false},         {2, 5000, false},           {40000, 10, true},
  };
  for (auto c : cases) {
    SCOPED_TRACE("compression " + std::to_string(c.Compression) + " width " + std::to_string(c.Width));
    if (c.Refused) {
      EXPECT_THROW(CheckPictureHeader(BitmapHeader{{}, Info(c.Compression, c.Width)}, PictureUse::Read, "PIC.BMP"), Refusal);
    } else {
      EXPECT_NO_THROW(CheckPictureHeader(BitmapHeader{{}, Info(c.Compression, c.Width)}, PictureUse::Read, "PIC.BMP"));
    }
  }
}

}  // namespace
