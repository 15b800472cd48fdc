// stb_image (Debian's libstb-dev), the one decoder of both builds, so the page and
// veltor-depthmap see the same pixels. Its implementation is compiled into our own
// code (PictureDecoder.cpp), for emscripten as for the native build. Pictures come
// through callbacks only: no stdio, and no formats beyond PNG, JPEG, BMP, GIF, TGA
// and PNM.
//
// Its memory comes from a budget: a small file that claims a huge chunk or inflates
// without end (a memory bomb) makes it fail with "outofmem" instead of taking
// whatever the machine has.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t DecoderBudget = size_t{1} << 30;  // 1 GiB held at once

void* DecoderMalloc(size_t size);
void* DecoderRealloc(void* block, size_t size);
void DecoderFree(void* block);

#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_PSD
#define STBI_NO_PIC
#ifdef __EMSCRIPTEN__
// One thread decodes; the page's bulk-memory build cannot link thread-local storage.
#define STBI_NO_THREAD_LOCALS
#endif
#define STBI_MALLOC(size) DecoderMalloc(size)
#define STBI_REALLOC(block, size) DecoderRealloc(block, size)
#define STBI_FREE(block) DecoderFree(block)
#include <stb_image.h>

// What stb_image finds wrong with a header no decoder took, read as the kind its
// first bytes name ('J' JPEG, 'G' GIF, 'B' BMP, 'P' PNM); "" when it finds nothing.
const char* HeaderProblem(const stbi_io_callbacks* callbacks, void* user, char kind);

// A JPEG decoded by stb_image, its rows then made one at a time as stbi_load
// makes them all (3 channels of a colour one, 1 of a grey one), so its pixels are
// never held whole in RGB. Null when stb_image refuses it (stbi_failure_reason).
struct JpegDecoding;
bool IsJpeg(const stbi_io_callbacks* callbacks, void* user);  // as stb_image tells its kinds apart
JpegDecoding* JpegStart(const stbi_io_callbacks* callbacks, void* user, int* width, int* height, int* channels);
const uint8_t* JpegRow(JpegDecoding* decoding);  // the next row, top first
void JpegRewind(JpegDecoding* decoding);         // the first row next again
void JpegEnd(JpegDecoding* decoding);
