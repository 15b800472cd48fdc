// Where a picture's bytes come from: a file, memory, a pipe, or (on the page) the
// browser's copy of a dropped file. The decoders read through a SourceReader,
// a piece at a time, so no picture is ever held whole as it arrives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // Up to count bytes from offset at, fewer only where the picture ends.
  virtual size_t ReadAt(int64_t at, uint8_t* out, size_t count) = 0;
};

// The picture's file as it lies on disk, for a name given on a command line
// (UTF-8): found as veltor finds its files where code page 437 spells the name
// (pc/FileNames.h), else by that very name.
std::string PicturePath(const std::string& name);

// A regular file, by its name on disk; anything else is refused before it is
// opened, and opened without waiting, so a pipe put in its place cannot hold it.
class FileSource : public PictureSource {
 public:
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  size_t ReadAt(int64_t at, uint8_t* out, size_t count) override;

 private:
  int Fd = -1;
  std::string Path;
};

class MemorySource : public PictureSource {
 public:
  MemorySource(const uint8_t* bytes, size_t size) : Bytes(bytes), Size(size) {}
  size_t ReadAt(int64_t at, uint8_t* out, size_t count) override;

 private:
  const uint8_t* Bytes;
  size_t Size;
};

// Standard input, or any descriptor read from its start: a pipe cannot go back, so
// what has been read is kept for a decoder that reads a header twice.
class StreamSource : public PictureSource {
 public:
  explicit StreamSource(int fd) : Fd(fd) {}
  size_t ReadAt(int64_t at, uint8_t* out, size_t count) override;

 private:
  int Fd;
  std::vector<uint8_t> Kept;
  bool Ended = false;
};

// The bytes of a source in order, through a buffer: what every decoder reads with.
class SourceReader {
 public:
  explicit SourceReader(PictureSource& source) : Source(source) {}
  // Up to count bytes; fewer only at the end.
  size_t Read(uint8_t* out, size_t count);
  bool ReadByte(uint8_t& byte) {
    if (At == End && !FillBuffer()) return false;
    byte = Buffer[At++];
    return true;
  }
  void Skip(int64_t count) { Seek(Position() + count); }
  void Seek(int64_t position);
  int64_t Position() const { return Start + static_cast<int64_t>(At); }
  bool AtEnd();
  // The next bytes as they lie in the buffer, at most count of them (0 at the end); taken as read.
  size_t Borrow(const uint8_t** bytes, size_t count);

 private:
  bool FillBuffer();

  PictureSource& Source;
  static constexpr size_t BufferSize = 1 << 16;
  std::unique_ptr<uint8_t[]> Buffer{new uint8_t[BufferSize]};
  int64_t Start = 0;  // the offset of Buffer[0]
  size_t At = 0, End = 0;
};
