// Reading files made elsewhere: the public BMP test corpus (good, bad and
// questionable files) and the files ImageMagick writes. A picture we show is
// checked colour by colour against ImageMagick's own decoding: each index we
// drew, looked up in the file's palette, must be the colour ImageMagick gives.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FileInfoRun.h"
#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "pc/GraphicsKernel.h"
#include "pc/RunError.h"
#include "frontends/headless/Headless.h"
#include "views/Views.h"
#include "support/TestSupport.h"

namespace {

constexpr char Mode1280x1024 = '6';
const std::string Corpus = VELTOR_BMPSUITE_DIR;

std::vector<std::string> BmpFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".bmp") names.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A command's standard output; false when it fails.
bool Capture(const std::string& command, std::vector<uint8_t>& output) {
  output.clear();
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return false;
  uint8_t chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.insert(output.end(), chunk, chunk + got);
  return pclose(pipe) == 0;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// ImageMagick's decoding, top row first; false when it gave no complete picture.
bool ImageMagickRgb(const std::string& path, size_t pixels, bool& clean, std::vector<uint8_t>& rgb) {
  clean = Capture("convert " + Quoted(path) + " -depth 8 rgb:-", rgb);
  return rgb.size() == pixels * 3;
}

// True when RLE8 data from 'at' uses no delta escape and reaches its end-of-bitmap pair.
bool PlainRle8(const std::vector<uint8_t>& bytes, size_t at) {
  while (at + 2 <= bytes.size()) {
    uint8_t count = bytes[at], value = bytes[at + 1];
    at += 2;
    if (count > 0 || value == 0) continue;
    if (value == 1) return true;
    if (value == 2) return false;
    at += value + (value & 1);
  }
  return false;
}

// The files this program's reader is meant for: 8 bits per pixel, a 40-byte info
// header (the palette then lies at offset 54), bottom-up rows, uncompressed or
// RLE8 without delta escapes.
bool InModel(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  if (bytes.size() < BitmapHeadersSize) return false;
  BitmapHeader h;
  DecodeBitmapHeaders(bytes.data(), h);
  const BitmapInfoHeader& i = h.Info;
  if (i.biSize != InfoHeaderSize || i.biBitCount != 8 || i.biHeight <= 0) return false;
  if (i.biWidth <= 0 || i.biWidth > GraphicsMaxWidth || i.biHeight > GraphicsMaxHeight) return false;
  if (i.biCompression == 0) return true;
  return i.biCompression == 1 && PlainRle8(bytes, static_cast<size_t>(h.File.bfOffBits));
}

void Show(const std::string& path) {
  HeadlessStart(std::string(1, Mode1280x1024) + "\r");
  ShowPicture(path.c_str());
}

// How many pixels of the picture on the screen, looked up in FilePalette, differ
// from the RGB bytes given (top row first); the first difference in 'first'.
int CountColourDifferences(const std::vector<uint8_t>& rgb, int width, int height, std::string& first) {
  int differences = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const RgbQuad& c = FilePalette[GkGetPixel(x, y)];
      const uint8_t* want = &rgb[3 * (static_cast<size_t>(y) * width + x)];
      if (c.Red == want[0] && c.Green == want[1] && c.Blue == want[2]) continue;
      if (differences++ == 0)
        first = "at " + std::to_string(x) + "," + std::to_string(y) + " index " + std::to_string(GkGetPixel(x, y));
    }
  }
  return differences;
}

// Good files must be read by ImageMagick without complaint; a questionable one is
// compared only when ImageMagick makes a whole picture of it at all.
void ExpectSameColoursAsImageMagick(const std::string& path, bool questionable) {
  SCOPED_TRACE(path);
  Show(path);
  int width = ImageHeader.Info.biWidth, height = ImageHeader.Info.biHeight;
  std::vector<uint8_t> rgb;
  bool clean;
  bool whole = ImageMagickRgb(path, static_cast<size_t>(width) * height, clean, rgb);
  if (questionable && !whole) return;
  ASSERT_TRUE(whole && (clean || questionable)) << "ImageMagick could not read it";
  std::string first;
  EXPECT_EQ(CountColourDifferences(rgb, width, height, first), 0) << first;
}

class CorpusTest : public WorkFolderTest {
 protected:
  void SetUp() override {
    WorkFolderTest::SetUp();
    ASSERT_FALSE(BmpFilesIn(Corpus + "/g").empty()) << "no corpus at " << Corpus;
  }
};

TEST_F(CorpusTest, FilesInTheModelDecodeToImageMagicksColours) {
  std::vector<std::string> compared;
  for (const char* folder : {"/g", "/q"}) {
    for (const std::string& path : BmpFilesIn(Corpus + folder)) {
      if (!InModel(path)) continue;
      ExpectSameColoursAsImageMagick(path, std::string(folder) == "/q");
      compared.push_back(path.substr(Corpus.size() + 1));
    }
  }
  // The selection above must not quietly leave out the plain files of both kinds.
  for (const char* name : {"g/pal8.bmp", "g/pal8-0.bmp", "g/pal8w125.bmp", "g/pal8rle.bmp"})
    EXPECT_NE(std::find(compared.begin(), compared.end(), name), compared.end()) << name << " was not compared";
}

enum class Outcome { Picture, Stop, Refused };

struct Ending {
  Outcome Kind;
  int Code;
  std::string Message;
};

Ending ShowEnding(const std::string& path) {
  try {
    Show(path);
    return {Outcome::Picture, 0, ""};
  } catch (const ProgramStop& stop) {
    return {Outcome::Stop, stop.Code, stop.Message};
  } catch (const Refusal& refusal) {
    return {Outcome::Refused, 0, refusal.Message};
  }
}

TEST_F(CorpusTest, EveryFileGivesAPictureOrAClearEnding) {
  for (const char* folder : {"/g", "/b", "/q"}) {
    for (const std::string& path : BmpFilesIn(Corpus + folder)) {
      SCOPED_TRACE(path);
      Ending end = ShowEnding(path);
      if (end.Kind == Outcome::Stop) {
        EXPECT_TRUE(end.Code == 0 || end.Code == ErrorFileNotFound || end.Code == ErrorDiskRead) << end.Message;
        EXPECT_EQ(end.Code != 0, end.Message.find("Runtime error") != std::string::npos) << end.Message;
      } else if (end.Kind == Outcome::Refused) {
        EXPECT_NE(end.Message.find(path), std::string::npos) << end.Message;
      }
    }
  }
}

TEST_F(CorpusTest, KnownFilesEndAsTheirHeadersSay) {
  struct { const char* Name; Outcome Kind; int Code; } cases[] = {
      {"g/pal8.bmp", Outcome::Picture, 0},
      {"g/pal8topdown.bmp", Outcome::Picture, 0},     // negative height: every row above the screen
      {"b/rletopdown.bmp", Outcome::Picture, 0},
      {"g/pal4rle.bmp", Outcome::Stop, 0},            // compression 2: the quiet end
      {"q/pal1huffmsb.bmp", Outcome::Stop, 0},        // compression 3
      {"b/shortfile.bmp", Outcome::Stop, ErrorDiskRead},
      {"b/badbitcount.bmp", Outcome::Refused, 0},
      {"b/rgb16-880.bmp", Outcome::Refused, 0},       // 16 bits per pixel
      {"b/reallybig.bmp", Outcome::Refused, 0},
      {"b/badwidth.bmp", Outcome::Refused, 0},        // uncompressed, negative width
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.Name);
    Ending end = ShowEnding(Corpus + "/" + c.Name);
    EXPECT_EQ(end.Kind, c.Kind) << end.Message;
    EXPECT_EQ(end.Code, c.Code) << end.Message;
  }
}

TEST_F(CorpusTest, TopDownPictureLeavesTheScreenBlank) {
  Show(Corpus + "/g/pal8topdown.bmp");
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 127; ++x) ASSERT_EQ(GkGetPixel(x, y), 0) << x << "," << y;
}

// The report on a corpus file, copied under a short name so that its first row
// fits the screen as a menu setting would.
ReportRun ReportOn(const std::string& path) {
  WriteFileBytes("F.BMP", ReadFileBytes(path));
  return RunFileInfo("F.BMP");
}

TEST_F(CorpusTest, EveryFileGivesAReportOrARunTimeError) {
  for (const char* folder : {"/g", "/b", "/q"}) {
    for (const std::string& path : BmpFilesIn(Corpus + folder)) {
      SCOPED_TRACE(path);
      try {
        ReportRun run = ReportOn(path);
        EXPECT_EQ(run.KeysTaken, 2);
        // Rows that fill all 80 columns (a long compression warning) wrap as on the console.
        ASSERT_GE(run.Header.size(), 23u);
        EXPECT_EQ(run.Header.front().rfind("Information about File: F.BMP ", 0), 0u) << run.Header.front();
        EXPECT_EQ(run.Header.back(), "Be Prepared to Hit the <Pause> Key");
        bool listed = HeaderWithin(Limit::PaletteBits, ImageHeader);
        EXPECT_EQ(run.Palette.size(), listed ? size_t(1) << ImageHeader.Info.biBitCount : 1u);
      } catch (const ProgramStop& stop) {
        EXPECT_EQ(stop.Code, ErrorDiskRead) << stop.Message;
        EXPECT_EQ(stop.Message.rfind("Runtime error 100", 0), 0u) << stop.Message;
      }
    }
  }
}

// One field of ImageMagick's verbose description ("  Geometry: 127x64+0+0").
std::string Described(const std::string& description, const std::string& field) {
  size_t at = description.find("\n  " + field + ": ");
  if (at == std::string::npos) return "";
  at += field.size() + 5;
  return description.substr(at, description.find('\n', at) - at);
}

// The value behind a report row's label.
std::string Reported(const ReportRun& run, const std::string& label) {
  for (const std::string& row : run.Header)
    if (row.rfind(label, 0) == 0) return row.substr(label.size());
  return "";
}

std::string Hundredths(const std::string& perMetre) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", std::stoi(perMetre) / 100.0);
  return text;
}

TEST_F(CorpusTest, HeaderFieldsAgreeWithImageMagicksReading) {
  for (const char* name : {"g/pal1.bmp", "g/pal4.bmp", "g/pal8rle.bmp", "g/pal8nonsquare.bmp"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> said;
    ASSERT_TRUE(Capture("identify -verbose " + Quoted(Corpus + "/" + name), said));
    std::string im(said.begin(), said.end());
    ReportRun run = ReportOn(Corpus + "/" + name);
    EXPECT_EQ(Described(im, "Geometry"), Reported(run, "Picture Width: ") + "x" + Reported(run, "Picture Height: ") + "+0+0");
    EXPECT_EQ(Described(im, "Filesize"), Reported(run, "File Size: ") + "B");
    std::string depth = Described(im, "Depth");  // "8-bit", or "4/8-bit" for a picture read into 8
    EXPECT_EQ(depth.substr(0, depth.find_first_of("/-")), Reported(run, "Type Of BMP (# Bits/Pixel): ").substr(0, depth.find_first_of("/-")));
    std::string compression = Reported(run, "Compression Scheme: ");
    EXPECT_EQ(Described(im, "Compression"), compression.rfind("0 (None)", 0) == 0 ? "None" : compression.rfind("1 (RLE", 0) == 0 ? "RLE" : "?");
    EXPECT_EQ(Described(im, "Resolution"),
              Hundredths(Reported(run, "Horiz Resolution: ")) + "x" + Hundredths(Reported(run, "Vert Resolution: ")));
    // ImageMagick keeps the colours in use; each is our listing's entry of that number.
    int used = std::stoi(Described(im, "Colormap entries"));
    EXPECT_EQ(std::to_string(used), Reported(run, "# Colors Used: "));
    size_t colormap = im.find("\n  Colormap:\n");
    ASSERT_NE(colormap, std::string::npos);
    for (int k = 0; k < used; ++k) {
      size_t at = im.find("\n    " + std::to_string(k) + ": (", colormap);
      ASSERT_NE(at, std::string::npos) << "colormap entry " << k;
      int r, g, b;
      ASSERT_EQ(std::sscanf(im.c_str() + at, " %*d: (%d,%d,%d)", &r, &g, &b), 3);
      char line[40];
      std::snprintf(line, sizeof line, "Col:%3d R:%3d G:%3d B:%3d", k, r, g, b);
      EXPECT_EQ(run.Palette[size_t(k)], line);
    }
  }
}

// Our own asymmetric picture, written again by ImageMagick as RLE8 and as an
// uncompressed 8-bit file, must come back to the same colours.
class ImageMagickFilesTest : public WorkFolderTest {};

constexpr int SourceWidth = 13, SourceHeight = 7;  // odd: padded rows, odd absolute runs

// Runs of one index on the left (encoded runs), changing indexes on the right
// (absolute runs), every row different.
std::vector<std::vector<uint8_t>> SourceRows() {
  std::vector<std::vector<uint8_t>> rows(SourceHeight);
  for (int y = 0; y < SourceHeight; ++y)
    for (int x = 0; x < SourceWidth; ++x)
      rows[static_cast<size_t>(y)].push_back(static_cast<uint8_t>(x < 4 + y % 3 ? 200 + y : (x * 7 + y * 3) % 37));
  return rows;
}

TEST_F(ImageMagickFilesTest, ItsRle8AndUncompressedFilesReadBackToTheSameColours) {
  WriteFileBytes("SOURCE.BMP", MakeBmp8(SourceRows()));
  struct { const char* Name; const char* Options; int32_t Compression; } kinds[] = {
      {"RLE.BMP", "-compress RLE", 1}, {"PLAIN.BMP", "-compress None", 0}};
  for (auto kind : kinds) {
    SCOPED_TRACE(kind.Name);
    std::vector<uint8_t> ignored;
    ASSERT_TRUE(Capture(std::string("convert SOURCE.BMP -type Palette ") + kind.Options + " bmp3:" + kind.Name,
                        ignored));
    Show(kind.Name);
    ASSERT_EQ(ImageHeader.Info.biBitCount, 8);
    ASSERT_EQ(ImageHeader.Info.biCompression, kind.Compression);
    ASSERT_EQ(ImageHeader.Info.biWidth, SourceWidth);
    auto rows = SourceRows();
    for (int y = 0; y < SourceHeight; ++y) {
      for (int x = 0; x < SourceWidth; ++x) {
        // The source palette's entry i is blue i, green 255 - i, red i / 2.
        int index = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
        const RgbQuad& got = FilePalette[GkGetPixel(x, y)];
        EXPECT_EQ(got.Blue, index) << x << "," << y;
        EXPECT_EQ(got.Green, 255 - index) << x << "," << y;
        EXPECT_EQ(got.Red, index / 2) << x << "," << y;
      }
    }
  }
}

}  // namespace
