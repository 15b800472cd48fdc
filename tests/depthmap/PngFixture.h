// PNG files written byte by byte for the tests: chunks with their check sums,
// and pixel data in deflate's stored blocks, so that every byte is the test's own.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace png_fixture {

inline uint32_t Crc32(const uint8_t* bytes, size_t count) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320 : 0);
  }
  return ~crc;
}

inline void PutBig32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

struct Chunk {
  std::string Kind;
  std::vector<uint8_t> Data;
};

inline std::vector<uint8_t> File(const std::vector<Chunk>& chunks) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Chunk& chunk : chunks) {
    PutBig32(png, static_cast<uint32_t>(chunk.Data.size()));
    const size_t start = png.size();
    png.insert(png.end(), chunk.Kind.begin(), chunk.Kind.end());
    png.insert(png.end(), chunk.Data.begin(), chunk.Data.end());
    PutBig32(png, Crc32(png.data() + start, png.size() - start));
  }
  return png;
}

inline Chunk Header(uint32_t width, uint32_t height, uint8_t depth, uint8_t type, uint8_t interlace = 0) {
  Chunk chunk{"IHDR", {}};
  PutBig32(chunk.Data, width);
  PutBig32(chunk.Data, height);
  chunk.Data.insert(chunk.Data.end(), {depth, type, 0, 0, interlace});
  return chunk;
}

// A zlib stream of stored blocks of at most `block` bytes each.
inline std::vector<uint8_t> Stored(const std::vector<uint8_t>& raw, size_t block = 65535) {
  std::vector<uint8_t> zlib = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t count = std::min(block, raw.size() - at);
    zlib.push_back(at + count >= raw.size() ? 1 : 0);
    zlib.insert(zlib.end(), {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                             static_cast<uint8_t>(~count), static_cast<uint8_t>(~count >> 8)});
    zlib.insert(zlib.end(), raw.begin() + static_cast<ptrdiff_t>(at), raw.begin() + static_cast<ptrdiff_t>(at + count));
    at += count;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
  PutBig32(zlib, b << 16 | a);
  return zlib;
}

// A picture whose rows are given as they are stored, filter byte first.
inline std::vector<uint8_t> Picture(const Chunk& header, const std::vector<std::vector<uint8_t>>& rows,
                                    const std::vector<Chunk>& before = {}) {
  std::vector<uint8_t> raw;
  for (const auto& row : rows) raw.insert(raw.end(), row.begin(), row.end());
  std::vector<Chunk> chunks = {header};
  chunks.insert(chunks.end(), before.begin(), before.end());
  chunks.push_back({"IDAT", Stored(raw)});
  chunks.push_back({"IEND", {}});
  return File(chunks);
}

}  // namespace png_fixture
