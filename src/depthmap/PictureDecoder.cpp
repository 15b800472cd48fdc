// stb_image's implementation, once, and the budget its memory comes from.
#include <cstdlib>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#include "depthmap/PictureDecoder.h"

namespace {

// Each block carries its size in front, so a free or a realloc gives it back.
constexpr size_t Front = 16;  // keeps the block aligned as malloc's own
size_t Held;

size_t SizeOf(void* block) {
  size_t size;
  std::memcpy(&size, static_cast<char*>(block) - Front, sizeof size);
  return size;
}

}  // namespace

void* DecoderMalloc(size_t size) {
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
  if (size > had && size - had > DecoderBudget - Held) return nullptr;
  char* moved = static_cast<char*>(std::realloc(static_cast<char*>(block) - Front, size + Front));
  if (!moved) return nullptr;
  std::memcpy(moved, &size, sizeof size);
  Held = Held - had + size;
  return moved + Front;
}

void DecoderFree(void* block) {
  if (!block) return;
  Held -= SizeOf(block);
  std::free(static_cast<char*>(block) - Front);
}

const char* HeaderProblem(const stbi_io_callbacks* callbacks, void* user, char kind) {
  stbi__context context;
  stbi__start_callbacks(&context, const_cast<stbi_io_callbacks*>(callbacks), user);
  int x, y, n, known = 0;
  stbi__g_failure_reason = "";
  if (kind == 'J') known = stbi__jpeg_info(&context, &x, &y, &n);
  if (kind == 'G') known = stbi__gif_info(&context, &x, &y, &n);
  if (kind == 'B') known = stbi__bmp_info(&context, &x, &y, &n);
  if (kind == 'P') known = stbi__pnm_info(&context, &x, &y, &n);
  return known ? "" : stbi__g_failure_reason;
}
