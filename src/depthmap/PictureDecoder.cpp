// stb_image's implementation, once, and the budget its memory comes from.
#include <cstdlib>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#include "depthmap/PictureDecoder.h"

namespace {

// Each block carries its size in front, so a free or a realloc gives it back.
constexpr size_t Front = 16;  // keeps the block aligned as malloc's own
// Bytes now lent out by the three functions below, not counting the Front bytes of each block. It
// never exceeds DecoderBudget, so DecoderBudget - Held cannot wrap below zero. It is one count for
// the whole program and has no lock, so it relies on one thread decoding at a time.
size_t Held;

size_t SizeOf(void* block) {
  size_t size;
  std::memcpy(&size, static_cast<char*>(block) - Front, sizeof size);
  return size;
}

}  // namespace

void* DecoderMalloc(size_t size) {
  // Compared as a difference, since Held + size could wrap for a huge size and pass. With 1000
  // bytes of budget left, 1000 is granted and 1001 is not.
  if (size > DecoderBudget - Held) return nullptr;
  char* block = static_cast<char*>(std::malloc(size + Front));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  Held += size;
  return block + Front;
}

void* DecoderRealloc(void* block, size_t size) {
  if (!block) return DecoderMalloc(size);
  const size_t had = SizeOf(block);
  // Only growth is charged: going from 100 to 250 bytes needs 150 left in the budget. On either
  // failure the old block, its stored size and Held stay untouched, so the caller still owns the
  // block.
  if (size > had && size - had > DecoderBudget - Held) return nullptr;
  char* moved = static_cast<char*>(std::realloc(static_cast<char*>(block) - Front, size + Front));
  if (!moved) return nullptr;
  std::memcpy(moved, &size, sizeof size);
  Held = Held - had + size;
  return moved + Front;
}

void DecoderFree(void* block) {
  if (!block) return;
  // The size lies inside the block, so it is read before the block is freed.
  Held -= SizeOf(block);
  std::free(static_cast<char*>(block) - Front);
}

const char* HeaderProblem(const stbi_io_callbacks* callbacks, void* user, char kind) {
  stbi__context context;
  stbi__start_callbacks(&context, const_cast<stbi_io_callbacks*>(callbacks), user);
  int x, y, n, known = 0;
  // Cleared first, so that a reason left by an earlier decode is not taken for this header's.
  stbi__g_failure_reason = "";
  if (kind == 'J') known = stbi__jpeg_info(&context, &x, &y, &n);
  if (kind == 'G') known = stbi__gif_info(&context, &x, &y, &n);
  if (kind == 'B') known = stbi__bmp_info(&context, &x, &y, &n);
  if (kind == 'P') known = stbi__pnm_info(&context, &x, &y, &n);
  return known ? "" : stbi__g_failure_reason;
}

// --- a JPEG's rows made one at a time, as load_jpeg_image makes them all ---

bool IsJpeg(const stbi_io_callbacks* callbacks, void* user) {
  stbi__context context;
  // Starting a context already reads through the callbacks, so the source has to be set back to
  // the picture's start before JpegStart or another look at it.
  stbi__start_callbacks(&context, const_cast<stbi_io_callbacks*>(callbacks), user);
  return stbi__jpeg_test(&context) != 0;
}

// What one decode keeps between calls. Jpeg points back at Context, so the struct must stay at its
// address. Jpeg also owns the decoded component planes that the line pointers in Resample walk
// down.
struct JpegDecoding {
  stbi__context Context;
  stbi__jpeg* Jpeg = nullptr;
  stbi__resample Resample[4];
  int Channels = 0, Components = 0;
  bool IsRgb = false;
  stbi_uc* Row = nullptr;
};

// Both line pointers start on row 0, as nothing lies above it. Starting ystep at half of vs
// centres the samples: with vs 2 the first output row blends row 0 with itself, and the next two
// blend rows 0 and 1, nearer to 0 and then nearer to 1.
static void JpegFirstRow(JpegDecoding& d) {
  stbi__jpeg* z = d.Jpeg;
  for (int k = 0; k < d.Components; ++k) {
    stbi__resample* r = &d.Resample[k];
    r->ystep = r->vs >> 1;
    r->ypos = 0;
    r->line0 = r->line1 = z->img_comp[k].data;
  }
}

JpegDecoding* JpegStart(const stbi_io_callbacks* callbacks, void* user, int* width, int* height, int* channels) {
  auto* d = new JpegDecoding;
  stbi__start_callbacks(&d->Context, const_cast<stbi_io_callbacks*>(callbacks), user);
  d->Jpeg = static_cast<stbi__jpeg*>(stbi__malloc(sizeof(stbi__jpeg)));
  if (!d->Jpeg) {
    delete d;
    stbi__err("outofmem", "Out of memory");
    return nullptr;
  }
  stbi__jpeg* z = d->Jpeg;
  z->s = &d->Context;
  stbi__setup_jpeg(z);
  z->s->img_n = 0;  // makes stbi__cleanup_jpeg safe
  // The compressed data is decoded in full here, into one plane per component; JpegRow only scales
  // those up and converts their colours.
  if (!stbi__decode_jpeg_image(z)) {
    JpegEnd(d);
    return nullptr;
  }
  // What load_jpeg_image does with no components asked for: three of a colour picture, one of a grey one.
  d->Channels = z->s->img_n >= 3 ? 3 : 1;
  d->IsRgb = z->s->img_n == 3 && (z->rgb == 3 || (z->app14_color_transform == 0 && !z->jfif));
  d->Components = z->s->img_n;
  for (int k = 0; k < d->Components; ++k) {
    stbi__resample* r = &d->Resample[k];
    // Scaling up writes whole groups of hs pixels, up to 3 past the width: 5 pixels at hs 4 come
    // from 2 samples and fill 8 bytes.
    z->img_comp[k].linebuf = static_cast<stbi_uc*>(stbi__malloc(z->s->img_x + 3));
    if (!z->img_comp[k].linebuf) {
      JpegEnd(d);
      stbi__err("outofmem", "Out of memory");
      return nullptr;
    }
    // How many output pixels one sample covers: where the largest factor is 2, a component with
    // factor 1 gets 2 and is doubled, and one with factor 2 gets 1.
    r->hs = z->img_h_max / z->img_comp[k].h;
    r->vs = z->img_v_max / z->img_comp[k].v;
    r->w_lores = (z->s->img_x + r->hs - 1) / r->hs;
    if (r->hs == 1 && r->vs == 1) r->resample = resample_row_1;
    else if (r->hs == 1 && r->vs == 2) r->resample = stbi__resample_row_v_2;
    else if (r->hs == 2 && r->vs == 1) r->resample = stbi__resample_row_h_2;
    else if (r->hs == 2 && r->vs == 2) r->resample = z->resample_row_hv_2_kernel;
    else r->resample = stbi__resample_row_generic;
  }
  JpegFirstRow(*d);
  d->Row = static_cast<stbi_uc*>(stbi__malloc_mad2(d->Channels, static_cast<int>(z->s->img_x), 1));  // its colour conversion writes one byte past a pixel
  if (!d->Row) {
    JpegEnd(d);
    stbi__err("outofmem", "Out of memory");
    return nullptr;
  }
  *width = static_cast<int>(z->s->img_x), *height = static_cast<int>(z->s->img_y), *channels = d->Channels;
  return d;
}

const uint8_t* JpegRow(JpegDecoding* d) {
  stbi__jpeg* z = d->Jpeg;
  stbi_uc* coutput[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int k = 0; k < d->Components; ++k) {
    stbi__resample* r = &d->Resample[k];
    const int bottom = r->ystep >= (r->vs >> 1);
    // The nearer line goes first, the farther second. The result is read through the returned
    // pointer because resample_row_1 hands back its input and leaves linebuf alone.
    coutput[k] = r->resample(z->img_comp[k].linebuf, bottom ? r->line1 : r->line0, bottom ? r->line0 : r->line1, r->w_lores, r->hs);
    if (++r->ystep >= r->vs) {
      r->ystep = 0;
      r->line0 = r->line1;
      // At the component's last row line1 stays put, so the lowest output rows blend that row with
      // itself and do not read beyond the plane.
      if (++r->ypos < z->img_comp[k].y) r->line1 += z->img_comp[k].w2;
    }
  }
  stbi_uc* out = d->Row;
  const unsigned width = z->s->img_x;
  const int n = d->Channels;
  if (n == 1) {
    std::memcpy(out, coutput[0], width);
  } else if (z->s->img_n == 3) {
    if (d->IsRgb)
      for (unsigned i = 0; i < width; ++i, out += n) out[0] = coutput[0][i], out[1] = coutput[1][i], out[2] = coutput[2][i];
    else
      z->YCbCr_to_RGB_kernel(out, coutput[0], coutput[1], coutput[2], static_cast<int>(width), n);
  } else if (z->app14_color_transform == 0) {  // CMYK
    for (unsigned i = 0; i < width; ++i, out += n) {
      const stbi_uc m = coutput[3][i];
      // stbi__blinn_8x8 is a rounded a * b / 255: a sample of 200 with m at 128 gives 100.
      out[0] = stbi__blinn_8x8(coutput[0][i], m), out[1] = stbi__blinn_8x8(coutput[1][i], m), out[2] = stbi__blinn_8x8(coutput[2][i], m);
    }
  } else if (z->app14_color_transform == 2) {  // YCCK
    z->YCbCr_to_RGB_kernel(out, coutput[0], coutput[1], coutput[2], static_cast<int>(width), n);
    for (unsigned i = 0; i < width; ++i, out += n) {
      const stbi_uc m = coutput[3][i];
      // The conversion gives the inverted ink here, so it is turned round before the black is
      // applied: 55 becomes 200, and with m at 128 ends as 100.
      out[0] = stbi__blinn_8x8(255 - out[0], m), out[1] = stbi__blinn_8x8(255 - out[1], m), out[2] = stbi__blinn_8x8(255 - out[2], m);
    }
  } else {  // YCbCr and a fourth channel, which is passed over
    z->YCbCr_to_RGB_kernel(out, coutput[0], coutput[1], coutput[2], static_cast<int>(width), n);
  }
  return d->Row;
}

// The planes outlive the rows made from them, so going back costs no second decode and reads
// nothing from the callbacks.
void JpegRewind(JpegDecoding* d) { JpegFirstRow(*d); }

void JpegEnd(JpegDecoding* d) {
  if (!d) return;
  if (d->Jpeg) {
    // Frees the planes and line buffers, finding their number in Context, so it has to run before
    // either the stbi__jpeg or d goes.
    stbi__cleanup_jpeg(d->Jpeg);
    STBI_FREE(d->Jpeg);
  }
  STBI_FREE(d->Row);
  delete d;
}
