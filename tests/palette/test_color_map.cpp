#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PaletteFixture.h"
#include "palette/ColorMapFile.h"
#include "palette/Palette.h"
#include "pc/RunError.h"

namespace {

struct Decoded {
  RgbEntry Entries[256];
  bool Read[256];
  ColorMapResult Result;
};

// Entries start as markers so that an entry that is not read shows.
Decoded Decode(const std::string& text) {
  Decoded d;
  for (int k = 0; k < 256; ++k) {
    Rgb m = WorkingMarker(k);
    d.Entries[k] = RgbEntry{uint8_t(m[0]), uint8_t(m[1]), uint8_t(m[2]), 0};
  }
  d.Result = ReadColorMap(reinterpret_cast<const uint8_t*>(text.data()), text.size(), d.Entries, d.Read);
  return d;
}

Rgb EntryOf(const Decoded& d, int k) { return {d.Entries[k].Red, d.Entries[k].Green, d.Entries[k].Blue}; }

// Entries 0..n-1 read as expected, the others neither read nor changed.
void ExpectRead(const Decoded& d, const std::vector<Rgb>& expected) {
  for (int k = 0; k < 256; ++k) {
    bool wanted = k < int(expected.size());
    EXPECT_EQ(d.Read[k], wanted) << "entry " << k;
    EXPECT_EQ(EntryOf(d, k), wanted ? expected[size_t(k)] : WorkingMarker(k)) << "entry " << k;
    EXPECT_EQ(d.Entries[k].Zero, 0) << "entry " << k;
  }
}

// Lines "k 2k+1 255-k" for k = first .. first+count-1, each ended by 'end'.
std::string Lines(int first, int count, const std::string& end = "\r\n") {
  std::string text;
  for (int k = first; k < first + count; ++k)
    text += std::to_string(k) + " " + std::to_string((2 * k + 1) & 255) + " " + std::to_string(255 - k) + end;
  return text;
}
std::vector<Rgb> LineValues(int first, int count) {
  std::vector<Rgb> values;
  for (int k = first; k < first + count; ++k) values.push_back({k, (2 * k + 1) & 255, 255 - k});
  return values;
}

}  // namespace

TEST(ColorMapDecoder, ReadsEntriesByTheLineRules) {
  struct Case {
    const char* Name;
    std::string Text;
    std::vector<Rgb> Expected;
  };
  const Case cases[] = {
      {"four numbers: the fourth is ignored", "10 20 30 40\r\n1 2 3\r\n", {{10, 20, 30}, {1, 2, 3}}},
      {"a short line borrows from the next", "10 20\r\n30 40 50\r\n60 70 80\r\n", {{10, 20, 30}, {60, 70, 80}}},
      {"the rest of a borrowed line is not read", "10 20\r\n30 abc 999\r\n5 6 7\r\n", {{10, 20, 30}, {5, 6, 7}}},
      {"last line of one number", "1 2 3\r\n7", {{1, 2, 3}, {7, 0, 0}}},
      {"last line of one number, ended", "1 2 3\r\n7\r\n", {{1, 2, 3}, {7, 0, 0}}},
      {"an empty last line reads zeros", "1 2 3\r\n\r\n", {{1, 2, 3}, {0, 0, 0}}},
      {"no line end after the last line", "1 2 3\r\n4 5 6", {{1, 2, 3}, {4, 5, 6}}},
      {"blank lines before the first are passed over", "\r\n\r\n1 2 3\r\n", {{1, 2, 3}}},
      {"end mark at a line start", "1 2 3\r\n\x1a" "4 5 6\r\n", {{1, 2, 3}}},
      {"end mark inside a line", "1 2\x1a" "4 5 6\r\n", {{1, 2, 0}}},
      {"end mark ends a token", "12\x1a" "3 4 5\r\n", {{12, 0, 0}}},
      {"a blank before the end mark starts an entry", "1 2 3\r\n \x1a", {{1, 2, 3}, {0, 0, 0}}},
      {"empty file", "", {}},
      {"end mark only", "\x1a", {}},
      {"hexadecimal and signs", "$FF $0a +7\r\n-0 $00 +$10\r\n", {{255, 10, 7}, {0, 0, 16}}},
      {"tabs and control characters separate", "\t 1\x01" "2\x1f" "3 \r\n4\t5\t6\r\n", {{1, 2, 3}, {4, 5, 6}}},
      {"LF-only lines", "1 2 3\n4 5 6\n7 8 9\n", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
      {"LF-only lines with trailing text", "1 2 3 x\n4 5 6 y\n", {{1, 2, 3}, {4, 5, 6}}},
      {"LF-only short line borrows", "10 20\n30 40 50\n60 70 80\n", {{10, 20, 30}, {60, 70, 80}}},
      {"LF-only empty last line", "1 2 3\n\n", {{1, 2, 3}, {0, 0, 0}}},
      {"a lone CR ends a line", "1 2 3 x\r4 5 6\r", {{1, 2, 3}, {4, 5, 6}}},
      {"CR CR LF", "1 2 3\r\r\n4 5 6\r\n", {{1, 2, 3}, {4, 5, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Decoded d = Decode(c.Text);
    EXPECT_EQ(d.Result.Status, ColorMapStatus::Complete);
    ExpectRead(d, c.Expected);
  }
}

TEST(ColorMapDecoder, TenLinesChangeTenEntries) {
  ExpectRead(Decode(Lines(0, 10)), LineValues(0, 10));
  ExpectRead(Decode(Lines(0, 10, "\n")), LineValues(0, 10));
}

TEST(ColorMapDecoder, AnEmptyLineAfterTenReadsEntryTenAsBlack) {
  std::vector<Rgb> expected = LineValues(0, 10);
  expected.push_back({0, 0, 0});
  ExpectRead(Decode(Lines(0, 10) + "\r\n"), expected);
}

TEST(ColorMapDecoder, OnlyTheFirstTwoHundredFiftySixLinesAreRead) {
  Decoded d = Decode(Lines(0, 256) + "x y z\r\n999 999 999\r\n");
  EXPECT_EQ(d.Result.Status, ColorMapStatus::Complete);
  ExpectRead(d, LineValues(0, 256));
}

TEST(ColorMapDecoder, ReadsBackTheColoursItsWriterStored) {
  // The generator's format: exactly 256 lines "r g b" with CR LF, nothing else.
  std::vector<Rgb> colours;
  std::string text;
  for (int k = 0; k < 256; ++k) {
    Rgb c{(k * 37) & 255, 255 - k, k % 3 == 0 ? 0 : 255};
    colours.push_back(c);
    text += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\r\n";
  }
  ExpectRead(Decode(text), colours);
}

TEST(ColorMapDecoder, ReportsTheFirstBadNumberWithItsLine) {
  struct Case {
    const char* Name;
    std::string Text;
    ColorMapStatus Status;
    int Line;
    std::string Token;
    int32_t Value;
    int ReadBefore;  // entries complete before the failure
  };
  using S = ColorMapStatus;
  const Case cases[] = {
      {"a word", "1 2 3\r\n4 x 6\r\n", S::NotANumber, 2, "x", 0, 1},
      {"a fraction", "1.5 2 3", S::NotANumber, 1, "1.5", 0, 0},
      {"C-style hexadecimal", "0x10 0 0", S::NotANumber, 1, "0x10", 0, 0},
      {"a sign alone", "+ 1 2", S::NotANumber, 1, "+", 0, 0},
      {"a dollar alone", "1 $ 2", S::NotANumber, 1, "$", 0, 0},
      {"not a hex digit", "1 2 $G", S::NotANumber, 1, "$G", 0, 0},
      {"DEL is no blank", "1\x7f" "2 3 4", S::NotANumber, 1, "1\x7f" "2", 0, 0},
      {"a byte above 127 is no blank", "1 2\xa0" "3", S::NotANumber, 1, "2\xa0" "3", 0, 0},
      {"a number too large for 32 bits is still a number", "99999999999 0 0", S::OutOfRange, 1, "99999999999", 0, 0},
      {"negative and too large for 32 bits", "1 2 3\r\n0 -99999999999 0", S::OutOfRange, 2, "-99999999999", 0, 1},
      {"hexadecimal beyond 32 bits", "0 0 $1FFFFFFFF", S::OutOfRange, 1, "$1FFFFFFFF", 0, 0},
      {"one past the 32-bit range", "2147483648 0 0", S::OutOfRange, 1, "2147483648", 0, 0},
      {"a long number with a letter in it", "99999999999x 0 0", S::NotANumber, 1, "99999999999x", 0, 0},
      {"line counted over LF ends", "1 2 3\n4 5 6\nseven 8 9\n", S::NotANumber, 3, "seven", 0, 2},
      {"line counted over lone CR ends", "1 2 3\r4 5 6\r7 8 x9\r", S::NotANumber, 3, "x9", 0, 2},
      {"line counted over a borrowed line", "1 2\r\n\r\n3 4 5\r\n9 9 q\r\n", S::NotANumber, 4, "q", 0, 1},
      {"above 255", "1 2 3\r\n256 0 0\r\n", S::OutOfRange, 2, "256", 256, 1},
      {"negative", "0 -1 0", S::OutOfRange, 1, "-1", -1, 0},
      {"hexadecimal above 255", "0 0 $100", S::OutOfRange, 1, "$100", 256, 0},
      {"all 32 bits set", "$FFFFFFFF 0 0", S::OutOfRange, 1, "$FFFFFFFF", -1, 0},
      {"the first failure wins: range", "1 2 3\r\n300 0 0\r\nx 0 0\r\n", S::OutOfRange, 2, "300", 300, 1},
      {"the first failure wins: word", "x 0 0\r\n300 0 0\r\n", S::NotANumber, 1, "x", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Decoded d = Decode(c.Text);
    EXPECT_EQ(d.Result.Status, c.Status);
    EXPECT_EQ(d.Result.Line, c.Line);
    EXPECT_EQ(d.Result.Token, c.Token);
    if (c.Status == S::OutOfRange) { EXPECT_EQ(d.Result.Value, c.Value); }
    for (int k = 0; k < 256; ++k) EXPECT_EQ(d.Read[k], k < c.ReadBefore) << "entry " << k;
  }
}

TEST(ColorMapDecoder, NumbersOutOfRangeAfterTheThirdAreIgnored) {
  Decoded d = Decode("1 2 3 999\r\n4 5 6 -7 x\r\n");
  EXPECT_EQ(d.Result.Status, ColorMapStatus::Complete);
  ExpectRead(d, {{1, 2, 3}, {4, 5, 6}});
}

class ColorMapFileTest : public PaletteTest {
 protected:
  void SetUp() override {
    PaletteTest::SetUp();
    SetText(Settings.ColorMapName, "MAP1.MAP");
  }
  void WriteMap(const std::string& text) { WriteFileBytes("MAP1.MAP", std::vector<uint8_t>(text.begin(), text.end())); }
};

TEST_F(ColorMapFileTest, TenLinesGoIntoTheDisplayAndWorkingPalette) {
  WriteMap(Lines(0, 10));
  ApplyColorMap();
  std::vector<Rgb> values = LineValues(0, 10);
  for (int k = 0; k < 10; ++k) ExpectEntry(k, values[size_t(k)]);
  ExpectMarkersFrom(10);
}

TEST_F(ColorMapFileTest, ReadFileFillsEntriesWithoutTouchingEitherPalette) {
  WriteMap("9 8 7\r\n6 5 4\r\n");
  RgbEntry entries[256] = {};
  bool read[256];
  EXPECT_FALSE(ReadColorMapFile(entries, read));
  EXPECT_TRUE(read[0] && read[1] && !read[2]);
  EXPECT_EQ(entries[1].Red, 6);
  EXPECT_EQ(entries[1].Blue, 4);
  ExpectMarkersFrom(0);
}

// Every way the file fails is given back, for the caller to tell or to stop with:
// nothing is thrown and neither palette changes.
TEST_F(ColorMapFileTest, EveryFailureOfTheFileIsGivenBackNotThrown) {
  const struct {
    const char* Name;
    std::function<void()> Make;
    bool Refused;
    int Code;
    std::string Message;
  } cases[] = {
      {"missing", [] {}, false, ErrorFileNotFound, "Runtime error 2: MAP1.MAP: No such file or directory"},
      {"a folder", [] { std::filesystem::create_directory("MAP1.MAP"); }, false, ErrorFileNotFound,
       "Runtime error 2: MAP1.MAP: not a file"},
      {"a pipe", [] { ASSERT_EQ(mkfifo("MAP1.MAP", 0644), 0); }, true, 0,
       "MAP1.MAP is not a regular file (a pipe, a device or a socket); only files can be used."},
      {"not a number", [this] { WriteMap("1 2 3\r\n4 x 6\r\n"); }, false, ErrorInvalidNumber,
       "Runtime error 106: MAP1.MAP: line 2: invalid numeric format: \"x\""},
      {"not a colour", [this] { WriteMap("1 2 300\r\n"); }, true, 0,
       "MAP1.MAP, line 1: 300 is not a colour value 0..255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Start();
    SetText(Settings.ColorMapName, "MAP1.MAP");
    std::filesystem::remove_all("MAP1.MAP");
    c.Make();
    RgbEntry entries[256];
    bool read[256];
    std::optional<ReadFailure> failure;
    ASSERT_NO_THROW(failure = ReadColorMapFile(entries, read));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Refused, c.Refused);
    EXPECT_EQ(failure->Code, c.Code);
    EXPECT_EQ(failure->Message, c.Message);
    ExpectMarkersFrom(0);
  }
}

TEST_F(ColorMapFileTest, AMissingFileStopsWithError2) {
  ProgramStop stop = StopOf([&] { ApplyColorMap(); });
  EXPECT_EQ(stop.Code, ErrorFileNotFound);
  ExpectMarkersFrom(0);
}

TEST_F(ColorMapFileTest, ABadTokenStopsWithError106NamingTheLine) {
  WriteMap("1 2 3\r\n4 x 6\r\n");
  ProgramStop stop = StopOf([&] { ApplyColorMap(); });
  EXPECT_EQ(stop.Code, ErrorInvalidNumber);
  EXPECT_EQ(stop.Message, "Runtime error 106: MAP1.MAP: line 2: invalid numeric format: \"x\"");
  ExpectMarkersFrom(0);
}

// A token is shown whole up to 40 characters; a longer one is cut there, with "...".
TEST_F(ColorMapFileTest, AVeryLongBadTokenIsCutInTheMessage) {
  const std::string forty(40, 'z');
  const struct {
    std::string Token, Shown;
  } cases[] = {{forty, forty}, {forty + "y", forty + "..."}, {std::string(5000, 'z'), forty + "..."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Token.size());
    Start();
    SetText(Settings.ColorMapName, "MAP1.MAP");
    WriteMap(c.Token + " 1 2\r\n");
    ProgramStop stop = StopOf([&] { ApplyColorMap(); });
    EXPECT_EQ(stop.Code, ErrorInvalidNumber);
    EXPECT_EQ(stop.Message, "Runtime error 106: MAP1.MAP: line 1: invalid numeric format: \"" + c.Shown + "\"");
  }
}

TEST_F(ColorMapFileTest, ARefusalNamesTheNumberAsWritten) {
  struct Case {
    const char* Text;
    const char* Message;
  };
  const Case cases[] = {
      {"1 2 $100\r\n", "MAP1.MAP, line 1: $100 is not a colour value 0..255"},
      {"1 2 3\r\n4 5 6\r\n-1 0 0\r\n", "MAP1.MAP, line 3: -1 is not a colour value 0..255"},
      {"1 2 3\r\n99999999999 0 0\r\n", "MAP1.MAP, line 2: 99999999999 is not a colour value 0..255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Start();
    SetText(Settings.ColorMapName, "MAP1.MAP");
    WriteMap(c.Text);
    Refusal refusal = RefusalOf([&] { ApplyColorMap(); });
    EXPECT_EQ(refusal.Message, c.Message);
    ExpectMarkersFrom(0);
  }
}

TEST_F(ColorMapFileTest, AVeryLongNumberIsRefusedAndCutInTheMessage) {
  WriteMap("1 2 " + std::string(5000, '9') + "\r\n");
  Refusal refusal = RefusalOf([&] { ApplyColorMap(); });
  EXPECT_EQ(refusal.Message, "MAP1.MAP, line 1: " + std::string(40, '9') + "... is not a colour value 0..255");
  ExpectMarkersFrom(0);
}

TEST_F(ColorMapFileTest, ANumberAbove255IsRefusedBeforeAnythingIsApplied) {
  WriteMap(Lines(0, 5) + "256 0 0\r\n");
  Refusal refusal = RefusalOf([&] { ApplyColorMap(); });
  EXPECT_EQ(refusal.Message, "MAP1.MAP, line 6: 256 is not a colour value 0..255");
  ExpectMarkersFrom(0);  // entries 0..4 were good, but a half-loaded palette is not kept
}
