// The three kinds of depth map every benchmark of a hide runs on, written by our
// own generators:
// - terraced: flat rings round the centre, so most rows are long runs of one
//   height, and about nine rows in ten repeat the one before;
// - smooth: waves of heights 0..60 whose height changes every column or two
//   and every row differently;
// - photo: what veltor-depthmap makes of a 16-bit grey picture like a depth
//   estimator's (a slope of ground, rounded objects with sharp edges, fine noise).
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class MapKind { Terraced, Smooth, Photo };
constexpr MapKind MapKinds[] = {MapKind::Terraced, MapKind::Smooth, MapKind::Photo};

inline const char* MapLabel(MapKind kind) {
  return kind == MapKind::Terraced ? "terraced" : kind == MapKind::Smooth ? "smooth" : "photo";
}

// Stepped terraces round the centre, as a drawn depth map has.
inline uint8_t TerraceHeight(int x, int y, int width, int height) {
  const double dx = x - width / 2.0, dy = y - height / 2.0;
  const int level = 200 - static_cast<int>(std::sqrt(dx * dx + dy * dy) / 4);
  return static_cast<uint8_t>(level > 0 ? level / 16 * 16 : 0);
}

// Two crossing waves, 0..60.
inline uint8_t WaveHeight(int x, int y) {
  const double wave = 30 + 18 * std::sin(x / 41.0 + y / 53.0) + 12 * std::sin(x / 23.0 - y / 71.0);
  return static_cast<uint8_t>(std::lround(wave));
}

// A depth estimate's grey, 16 bits, near bright: the ground rising toward the
// bottom of each square scene, a dozen rounded objects standing on it, and
// noise of about a hundredth of the range.
inline uint16_t PhotoGrey(int x, int y, int width) {
  constexpr int Objects = 12;
  const int scene = y / width, row = y % width;
  const double scale = width / 2048.0;
  double grey = 12000 + 30000.0 * row / width;
  uint32_t seed = 977u * static_cast<uint32_t>(scene) + 1;
  for (int i = 0; i < Objects; ++i) {
    seed = seed * 1103515245 + 12345;
    const double cx = (seed >> 21) * scale;
    seed = seed * 1103515245 + 12345;
    const double cy = (seed >> 21) * scale, r = (60 + (seed >> 8 & 255)) * scale + 1;
    const double d2 = ((x - cx) * (x - cx) + (row - cy) * (row - cy)) / (r * r);
    if (d2 < 1) grey = std::max(grey, 30000 + 4000.0 * i + 12000 * std::sqrt(1 - d2));
  }
  uint32_t noise = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
  noise = (noise ^ noise >> 13) * 0x5bd1e995u;
  grey += static_cast<double>(noise >> 16 & 1023) - 512;
  return static_cast<uint16_t>(std::clamp(grey, 0.0, 65535.0));
}

// An uncompressed 8-bit BMP with a grey palette; pixel(x, y) gives each index,
// y counted as stored (the bottom row first). The file is written in one piece,
// as veltor-depthmap writes its own: how a file went in changes how cheaply the
// kernel gives it back, and so the floor.
template <typename Pixel>
bool WriteBenchBmp(const char* name, int width, int height, Pixel pixel) {
  constexpr int HeadersSize = 54, PaletteBytes = 1024;
  const size_t padded = (static_cast<size_t>(width) + 3) / 4 * 4;
  const uint32_t offBits = HeadersSize + PaletteBytes;
  std::vector<uint8_t> bytes(offBits + padded * height, 0);
  const auto put32 = [&](int at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  bytes[0] = 'B', bytes[1] = 'M';
  put32(2, static_cast<uint32_t>(bytes.size()));
  put32(10, offBits);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  bytes[26] = 1, bytes[28] = 8;
  put32(34, static_cast<uint32_t>(bytes.size() - offBits));
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) bytes[HeadersSize + 4 * i + c] = static_cast<uint8_t>(i);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bytes[offBits + padded * y + x] = pixel(x, y);
  std::FILE* file = std::fopen(name, "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

// The photo-like picture as a 16-bit PGM, then veltor-depthmap's map of it.
inline bool WritePhotoMap(const char* name, int width, int height) {
  const std::string picture = std::string(name) + ".pgm";
  std::FILE* file = std::fopen(picture.c_str(), "wb");
  if (!file) return false;
  std::fprintf(file, "P5\n%d %d\n65535\n", width, height);
  std::vector<uint8_t> row(2 * static_cast<size_t>(width));
  bool ok = true;
  for (int y = 0; y < height && ok; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint16_t grey = PhotoGrey(x, y, width);
      row[2 * x] = static_cast<uint8_t>(grey >> 8), row[2 * x + 1] = static_cast<uint8_t>(grey);
    }
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  if (std::fclose(file) != 0 || !ok) return false;
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);  // its line on what it made
    execl(VELTOR_DEPTHMAP, VELTOR_DEPTHMAP, picture.c_str(), name, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  const bool made = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::remove(picture.c_str());
  return made;
}

// The map of the given kind under the given name.
inline bool WriteMap(MapKind kind, const char* name, int width, int height) {
  switch (kind) {
    case MapKind::Terraced:
      return WriteBenchBmp(name, width, height, [=](int x, int y) { return TerraceHeight(x, y, width, height); });
    case MapKind::Smooth: return WriteBenchBmp(name, width, height, WaveHeight);
    default: return WritePhotoMap(name, width, height);
  }
}
