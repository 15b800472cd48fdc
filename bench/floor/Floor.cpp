// The floor of a whole hide: a process that does only the file work a hide cannot
// avoid, as cheaply as it can be done, with no computation and only the C++
// library loaded. It reads the depth map twice (the display reads it, then the
// engine) and the pattern once, in large blocks, and writes headers, a palette
// and a row of the depth map's width for each of its rows, in large blocks. As
// the program keeps every file it replaces, the output is written under a name
// of its own, on the disk before it takes its name by a rename. With --unsynced
// it leaves all that out: the bare reading, and writing over the output.
//   bench-floor [--unsynced] DEPTH.BMP PATTERN.BMP OUTPUT.BMP
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

constexpr int HeadersSize = 54;
constexpr int PaletteSize = 1024;
constexpr size_t BlockSize = 1 << 16;  // as the program's own file buffer: larger only adds page faults

static int32_t Field(const uint8_t* bytes, int at) {
  return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                              static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// The file's headers into headers, and all of it read once.
static bool ReadWhole(const char* name, uint8_t* headers, uint8_t* block) {
  const int file = open(name, O_RDONLY);
  if (file < 0) return false;
  ssize_t got = read(file, block, BlockSize);
  if (got < HeadersSize) return false;
  for (int i = 0; i < HeadersSize; ++i) headers[i] = block[i];
  while (got > 0) got = read(file, block, BlockSize);
  close(file);
  return got == 0;
}

int main(int argc, char** argv) {
  const bool synced = !(argc > 1 && std::strcmp(argv[1], "--unsynced") == 0);
  if (!synced) --argc, ++argv;
  if (argc != 4) return 2;
  static uint8_t block[BlockSize];
  uint8_t depth[HeadersSize], pattern[HeadersSize];
  if (!ReadWhole(argv[1], depth, block) || !ReadWhole(argv[1], depth, block) || !ReadWhole(argv[2], pattern, block))
    return 1;
  const std::string name = argv[3], partial = synced ? name + ".partial" : name;
  const int output = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (output < 0) return 1;
  // Headers and palette, then the rows' bytes, each block written whole.
  const int64_t rows = static_cast<int64_t>((Field(depth, 18) + 3) / 4 * 4) * Field(depth, 22);
  int64_t left = HeadersSize + PaletteSize + rows;
  while (left > 0) {
    const size_t count = left < static_cast<int64_t>(BlockSize) ? static_cast<size_t>(left) : BlockSize;
    if (write(output, block, count) != static_cast<ssize_t>(count)) return 1;
    left -= static_cast<int64_t>(count);
  }
  if (synced && fsync(output) != 0) return 1;
  if (close(output) != 0) return 1;
  return synced && rename(partial.c_str(), name.c_str()) != 0 ? 1 : 0;
}
