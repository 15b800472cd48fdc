// The file information report: a BMP file's header fields with a few figures
// worked out from them, warnings about what the hidden-image engine cannot use,
// then its palette, on the text screen.
//
// The report refuses nothing a header says: an odd value is shown as it stands.
// Only where a figure cannot be worked out within the data model (more than 256
// palette entries, a size beyond 32 bits, a compression beyond 16 bits, a saving
// over an empty file) the line says so in words instead of giving a wrong number.
#include <cstdint>
#include <string>

#include "shared/Console.h"
#include "shared/Globals.h"
#include "bmp/BmpFile.h"
#include "pc/TextScreen.h"
#include "views/Views.h"

constexpr int RuleLength = 76;
constexpr int ColorCountWidth = 3;
constexpr int SavingWidth = 5;
constexpr int SavingDecimals = 2;
constexpr int ListingWidth = 3;
constexpr const char* TooManyColors = "(more than 256 colours)";
constexpr const char* NoVeltorBits = " *MUST BE CONVERTED TO 256 FOR VELTOR*";

// The figures the report works out, each with whether it lies inside the data model.
struct ReportFigures {
  bool PaletteFits;          // at most 256 entries
  int PaletteEntries;        // 2^biBitCount when it fits
  bool ImageSizeFits;        // the uncompressed image size is a signed 32-bit number
  int32_t ImageSize;
  bool FileSizeFits;         // so is bfOffBits + that size
  int32_t UncompressedFileSize;
};

static bool Fits32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

static ReportFigures WorkOutFigures(const BitmapHeader& header) {
  ReportFigures f{};
  f.PaletteFits = HeaderWithin(Limit::PaletteBits, header);
  if (f.PaletteFits) f.PaletteEntries = PaletteEntryCount(header);
  int64_t imageSize = UncompressedImageSize(header.Info);
  f.ImageSizeFits = Fits32(imageSize);
  int64_t fileSize = int64_t{header.File.bfOffBits} + imageSize;
  f.FileSizeFits = f.ImageSizeFits && Fits32(fileSize);
  if (f.ImageSizeFits) f.ImageSize = static_cast<int32_t>(imageSize);
  if (f.FileSizeFits) f.UncompressedFileSize = static_cast<int32_t>(fileSize);
  return f;
}

static void Line(const char* label, int64_t value) {
  TsWrite(label), WriteNumber(value), TsWriteLn();
}

static void Line(const char* label, const char* text) {
  TsWrite(label), TsWrite(text), TsWriteLn();
}

static void WriteTitle(const char* name, const BitmapInfoHeader& info, const ReportFigures& f) {
  TsWrite("Information about File: "), TsWrite(name), TsWrite(" ");
  WriteNumber(info.biWidth), TsWrite("x"), WriteNumber(info.biHeight), TsWrite("x");
  if (f.PaletteFits)
    WriteReal(f.PaletteEntries, ColorCountWidth, 0);
  else
    TsWrite(TooManyColors);
  TsWriteLn();
}

static void WriteBitCount(uint16_t bitCount) {
  TsWrite("Type Of BMP (# Bits/Pixel): "), WriteNumber(bitCount);
  switch (bitCount) {
    case 1: TsWrite(" (2-Color)"), TsWrite(NoVeltorBits); break;
    case 4: TsWrite(" (16-Color)"), TsWrite(NoVeltorBits); break;
    case 8: TsWrite(" (256-Color)"); break;
    default: TsWrite(" (Unknown)"), TsWrite(NoVeltorBits);
  }
  TsWriteLn();
}

// (1 - bfSize / uncompressed file size) x 100: negative when the compressed file is larger.
static void WriteSaving(const BitmapFileHeader& file, const ReportFigures& f) {
  if (!f.FileSizeFits) {
    TsWrite("(size beyond 32 bits)");
  } else if (f.UncompressedFileSize == 0) {
    TsWrite("  n/a");  // an empty picture at offset 0: no size to save from
  } else {
    WriteReal((1.0 - static_cast<double>(file.bfSize) / f.UncompressedFileSize) * 100.0, SavingWidth, SavingDecimals);
    TsWrite("%");
  }
}

static void WriteCompression(const BitmapHeader& header, const ReportFigures& f) {
  int32_t compression = header.Info.biCompression;
  TsWrite("Compression Scheme: "), WriteNumber(compression), TsWrite(" ");
  if (!HeaderWithin(Limit::Compression16, header))
    TsWrite("(beyond 16 bits) *MUST BE (NONE) OR (RLE) FOR VELTOR*");
  else if (CompressionOf(header.Info) == CompressionNone)
    TsWrite("(None)");
  else if (CompressionOf(header.Info) == CompressionRle8)
    TsWrite("(RLE Compression)  "), WriteSaving(header.File, f);
  else
    TsWrite("(Unknown Compression) *MUST BE (NONE) OR (RLE) FOR VELTOR*");
  TsWriteLn();
}

static void WriteSmallerWhenUncompressed(const BitmapFileHeader& file, const ReportFigures& f) {
  if (!f.FileSizeFits)
    TsWrite("***  Uncompressed Size Beyond 32 Bits: Not Compared  ***"), TsWriteLn();
  else if (f.UncompressedFileSize < file.bfSize)
    TsWrite("***  This File Smaller When UnCompressed  ***"), TsWriteLn();
}

static void WriteHeaderReport(const char* name, const BitmapHeader& h, const ReportFigures& f) {
  WriteTitle(name, h.Info, f);
  TsWrite(std::string(RuleLength, '-')), TsWriteLn();
  Line("File Size: ", h.File.bfSize);
  Line("File Type: ", h.File.bfType == BitmapSignature ? "BM (BitMap)" : "");
  WriteBitCount(h.Info.biBitCount);
  WriteCompression(h, f);
  WriteSmallerWhenUncompressed(h.File, f);
  Line("Reserved1: ", h.File.bfReserved1);
  Line("Reserved2: ", h.File.bfReserved2);
  Line("Size Of File Header: ", FileHeaderSize);
  Line("Size Of Info Header: ", InfoHeaderSize);
  if (f.PaletteFits)
    Line("Size Of Color Info: ", int64_t{f.PaletteEntries} * 4);
  else
    Line("Size Of Color Info: ", "(more than 256 colours: not read)");
  Line("Image Offset: ", h.File.bfOffBits);
  Line("Structure Size: ", h.Info.biSize);
  Line("Picture Width: ", h.Info.biWidth);
  Line("Picture Height: ", h.Info.biHeight);
  if (f.ImageSizeFits)
    Line("Image Size - # BitMap Bytes: ", f.ImageSize);
  else
    Line("Image Size - # BitMap Bytes: ", "(beyond 32 bits)");
  Line("# Color Planes: ", h.Info.biPlanes);
  TsWrite("---The Following Values are Frequently MisReported---"), TsWriteLn();
  Line("Horiz Resolution: ", h.Info.biXPelsPerMeter);
  Line("Vert Resolution: ", h.Info.biYPelsPerMeter);
  Line("# Colors Used: ", h.Info.biClrUsed);
  Line("Important Colors: ", h.Info.biClrImportant);
  TsWrite("Be Prepared to Hit the <Pause> Key"), TsWriteLn();
}

// "Col:  k R:  r G:  g B:  b", red and blue swapped back from the file's order.
static void WritePaletteListing(const BitmapHeader& header, const ReportFigures& f) {
  if (!f.PaletteFits) {
    TsWrite("Palette not listed: "), WriteNumber(header.Info.biBitCount);
    TsWrite(" bits per pixel give more than 256 colours."), TsWriteLn();
    return;
  }
  for (int i = 0; i < f.PaletteEntries; ++i) {
    TsWrite("Col:"), WriteNumber(i, ListingWidth);
    TsWrite(" R:"), WriteNumber(FilePalette[i].Red, ListingWidth);
    TsWrite(" G:"), WriteNumber(FilePalette[i].Green, ListingWidth);
    TsWrite(" B:"), WriteNumber(FilePalette[i].Blue, ListingWidth);
    TsWriteLn();
  }
}

void ShowFileInfo(const char* name) {
  TsClear();  // a file that fails to open or ends early stops the run on a cleared screen
  ReportFigures figures;
  {
    ByteFile file = ByteFile::OpenRead(name);
    ReadBitmapHeaders(file, ImageHeader);
    figures = WorkOutFigures(ImageHeader);
    if (figures.PaletteFits) ReadFilePalette(file, figures.PaletteEntries);
    file.Close();
  }
  // Later figures speak of the size the rows take, not of what the file claims.
  if (figures.ImageSizeFits) ImageHeader.Info.biSizeImage = figures.ImageSize;
  WriteHeaderReport(name, ImageHeader, figures);
  ReadKey();
  WritePaletteListing(ImageHeader, figures);
  ReadKey();
}
