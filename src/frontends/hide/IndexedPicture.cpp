#include "frontends/hide/IndexedPicture.h"

#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "bmp/BmpFields.h"
#include "pc/RunError.h"

constexpr int PaletteEntries = 256;  // an 8-bit picture's, and a GIF colour table's largest
constexpr int EntryBytes = 4;        // blue, green, red, reserved

IndexedPicture PictureOfBmp(const std::vector<uint8_t>& bmp, const char* name) {
  const auto damaged = [&](const char* what) { RunError(ErrorDiskRead, std::string(name) + ": " + what); };
  if (bmp.size() < BitmapHeadersSize + PaletteEntries * EntryBytes) damaged("the stereogram's file is cut short");
  BitmapHeader header;
  DecodeBitmapHeaders(bmp.data(), header);
  const BitmapInfoHeader& info = header.Info;
  if (info.biBitCount != 8 || info.biCompression != 0 || info.biWidth < 0 || info.biHeight < 0)
    damaged("the stereogram's file is no uncompressed 8-bit BMP");
  const int64_t rowSize = PaddedRowSize(info.biWidth);
  if (header.File.bfOffBits < 0 || header.File.bfOffBits + rowSize * info.biHeight > static_cast<int64_t>(bmp.size()))
    damaged("the stereogram's file ends before its rows do");

  IndexedPicture picture;
  picture.Width = info.biWidth, picture.Height = info.biHeight;
  picture.Colours = PaletteEntries;
  for (int i = 0; i < PaletteEntries; ++i) {
    const uint8_t* entry = bmp.data() + BitmapHeadersSize + EntryBytes * i;
    picture.Palette[i][0] = entry[2], picture.Palette[i][1] = entry[1], picture.Palette[i][2] = entry[0];
  }
  picture.Pixels.resize(static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height));
  // Stored bottom row first; the PNG and the GIF start at the top.
  for (int y = 0; y < picture.Height && picture.Width > 0; ++y) {
    const uint8_t* stored = bmp.data() + header.File.bfOffBits + rowSize * (picture.Height - 1 - y);
    std::memcpy(picture.Pixels.data() + static_cast<size_t>(y) * picture.Width, stored, static_cast<size_t>(picture.Width));
  }
  return picture;
}

// --- PNG ---

namespace {

struct PngContext {
  SinkState* State;
  char Reason[160];  // libpng's own words when it gives up
};

// A failed write leaves the sink's exception behind and gives up through libpng's
// jump; nothing of this frame needs unwinding by then.
void PngWrite(png_structp png, png_bytep data, size_t length) {
  auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    context->State->Sink(data, length);
  } catch (...) {
    context->State->Failure = std::current_exception();
    failed = true;
  }
  if (failed) png_error(png, "the write failed");
}

void PngFlush(png_structp) {}

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
  auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
  std::snprintf(context->Reason, sizeof context->Reason, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Only plain values live here, so libpng's jump out of a failure skips nothing.
bool EncodePng(const IndexedPicture& picture, PngContext& context) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &context, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width), static_cast<png_uint_32>(picture.Height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[PaletteEntries];
  for (int i = 0; i < picture.Colours; ++i)
    palette[i] = {picture.Palette[i][0], picture.Palette[i][1], picture.Palette[i][2]};
  png_set_PLTE(png, info, palette, picture.Colours);
  png_write_info(png, info);
  for (int y = 0; y < picture.Height; ++y) png_write_row(png, picture.Pixels.data() + static_cast<size_t>(y) * picture.Width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void WritePng(const IndexedPicture& picture, const ByteSink& sink) {
  SinkState state{sink, nullptr};
  PngContext context{&state, ""};
  if (EncodePng(picture, context)) return;
  if (state.Failure) std::rethrow_exception(state.Failure);
  RunError(ErrorDiskWrite, std::string("the PNG could not be made: ") + (context.Reason[0] ? context.Reason : "out of memory"));
}

// --- GIF ---

namespace {

int GifOutput(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* state = static_cast<SinkState*>(gif->UserData);
  try {
    state->Sink(bytes, static_cast<size_t>(count));
    return count;
  } catch (...) {
    state->Failure = std::current_exception();
    return 0;
  }
}

struct FreeMap {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, FreeMap>;

// Always the full 256 entries: a colour table's size is a power of two, and the
// stereogram's indexes may be any byte.
ColourMap MapOf(const uint8_t (&palette)[256][3], int colours) {
  GifColorType entries[PaletteEntries] = {};
  for (int i = 0; i < colours; ++i) entries[i] = {palette[i][0], palette[i][1], palette[i][2]};
  ColourMap map(GifMakeMapObject(PaletteEntries, entries));
  if (!map) throw std::bad_alloc();
  return map;
}

bool SamePalette(const IndexedPicture& frame, int colours, const uint8_t (&palette)[256][3]) {
  return frame.Colours == colours && std::memcmp(frame.Palette, palette, sizeof palette) == 0;
}

}  // namespace

GifWriter::GifWriter(const ByteSink& sink, bool animated, int delayCentiseconds)
    : State{sink, nullptr}, Animated(animated), Delay(delayCentiseconds) {}

GifWriter::~GifWriter() {
  if (!Gif) return;
  // Left unfinished (a failure elsewhere): only the memory is wanted back.
  State.Sink = [](const uint8_t*, size_t) {};
  EGifCloseFile(static_cast<GifFileType*>(Gif), nullptr);
}

// The library does not look at every write's result (the trailer's goes unseen),
// so a failure of the sink counts whatever the call returned.
void GifWriter::Check(int result) {
  if (State.Failure) std::rethrow_exception(std::exchange(State.Failure, nullptr));
  if (result != GIF_ERROR) return;
  RunError(ErrorDiskWrite, std::string("the GIF could not be made: ") + GifErrorString(static_cast<GifFileType*>(Gif)->Error));
}

void GifWriter::Start(const IndexedPicture& first) {
  int error = 0;
  GifFileType* gif = EGifOpen(&State, GifOutput, &error);
  if (!gif) RunError(ErrorDiskWrite, std::string("the GIF could not be made: ") + GifErrorString(error));
  Gif = gif;
  Width = first.Width, Height = first.Height, Colours = first.Colours;
  std::memcpy(Palette, first.Palette, sizeof Palette);
  // Extensions (the loop, the delays) need GIF89a; a still picture is plain GIF87a.
  EGifSetGifVersion(gif, Animated);
  Check(EGifPutScreenDesc(gif, Width, Height, 8, 0, MapOf(Palette, Colours).get()));
  if (!Animated) return;
  static const uint8_t Netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const uint8_t LoopForever[] = {1, 0, 0};  // sub-block 1, then the count 0: no end
  Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
  Check(EGifPutExtensionBlock(gif, sizeof Netscape, Netscape));
  Check(EGifPutExtensionBlock(gif, sizeof LoopForever, LoopForever));
  Check(EGifPutExtensionTrailer(gif));
}

bool GifWriter::SameSize(const IndexedPicture& frame) const {
  return !Gif || (frame.Width == Width && frame.Height == Height);
}

void GifWriter::AddFrame(const IndexedPicture& frame) {
  if (!Gif) Start(frame);
  auto* gif = static_cast<GifFileType*>(Gif);
  if (Animated) {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, Delay, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
  }
  ColourMap local;
  if (!SamePalette(frame, Colours, Palette)) local = MapOf(frame.Palette, frame.Colours);
  Check(EGifPutImageDesc(gif, 0, 0, Width, Height, false, local.get()));
  // The library masks each line in place, so it gets a copy.
  std::vector<GifPixelType> line(static_cast<size_t>(Width));
  for (int y = 0; y < Height; ++y) {
    std::memcpy(line.data(), frame.Pixels.data() + static_cast<size_t>(y) * Width, line.size());
    Check(EGifPutLine(gif, line.data(), Width));
  }
}

void GifWriter::Finish() {
  if (!Gif) return;
  int error = 0;
  const int result = EGifCloseFile(static_cast<GifFileType*>(Gif), &error);
  Gif = nullptr;
  if (State.Failure) std::rethrow_exception(std::exchange(State.Failure, nullptr));
  if (result != GIF_ERROR) return;
  RunError(ErrorDiskWrite, std::string("the GIF could not be finished: ") + GifErrorString(error));
}
