#include "pc/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "pc/KeyDecoder.h"
#include "pc/RunError.h"

constexpr size_t FileBufferSize = 1 << 16;

static std::string Describe(const std::string& path, const char* what) {
  return path + ": " + what;
}

// Names are typed and shown in code page 437, as on the PC; the file system holds UTF-8.
static std::string DiskName(std::string_view name) {
  std::string path;
  for (char c : name) {
    auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80)
      path += c;
    else
      path += Cp437ToUtf8(byte);
  }
  return path;
}

static std::string ScreenName(std::string_view path) {
  std::string name;
  auto* bytes = reinterpret_cast<const uint8_t*>(path.data());
  for (size_t at = 0; at < path.size();) {
    if (bytes[at] < 0x80) {
      name += path[at++];
      continue;
    }
    DecodedKey character = DecodeKey(bytes + at, path.size() - at, false);
    name += static_cast<char>(character.Code);
    at += character.Consumed;
  }
  return name;
}

std::string ResolveName(std::string_view name) {
  std::string path = DiskName(name);
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) == 0) return path;
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return path;
  std::string found = path;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, base.c_str()) == 0) {
      found = (slash == std::string::npos ? "" : folder) + entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

bool SameFile(std::string_view first, std::string_view second) {
  struct stat a, b;
  if (stat(ResolveName(first).c_str(), &a) != 0 || stat(ResolveName(second).c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

ByteFile ByteFile::OpenRead(std::string_view name) {
  ByteFile file;
  file.Path = ResolveName(name);
  file.Fd = open(file.Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.Fd < 0) RunError(ErrorFileNotFound, Describe(file.Path, std::strerror(errno)));
  struct stat info;
  if (fstat(file.Fd, &info) != 0 || S_ISDIR(info.st_mode))
    RunError(ErrorFileNotFound, Describe(file.Path, "not a file"));
  file.Length = info.st_size;
  file.Buffer.resize(FileBufferSize);
  return file;
}

ByteFile ByteFile::Create(std::string_view name) {
  ByteFile file;
  file.Path = ResolveName(name);
  file.Writing = true;
  file.Fd = open(file.Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file.Fd < 0) RunError(ErrorDiskWrite, Describe(file.Path, std::strerror(errno)));
  file.Buffer.resize(FileBufferSize);
  return file;
}

ByteFile::ByteFile(ByteFile&& other) noexcept { *this = std::move(other); }

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    if (Fd >= 0) ::close(Fd);
    Fd = other.Fd, Writing = other.Writing, Path = std::move(other.Path);
    Pos = other.Pos, Length = other.Length, Buffer = std::move(other.Buffer);
    ReadPos = other.ReadPos, ReadEnd = other.ReadEnd, BufferStart = other.BufferStart;
    WriteCount = other.WriteCount;
    other.Fd = -1;
  }
  return *this;
}

ByteFile::~ByteFile() {
  if (Fd < 0) return;
  if (Writing && WriteCount > 0) {
    // What was written so far stays in the file, as it would after a stop.
    (void)pwrite(Fd, Buffer.data(), WriteCount, BufferStart);
  }
  ::close(Fd);
}

void ByteFile::Fill() {
  BufferStart = Pos;
  ReadPos = ReadEnd = 0;
  ssize_t got;
  do got = pread(Fd, Buffer.data(), Buffer.size(), Pos);
  while (got < 0 && errno == EINTR);
  if (got > 0) ReadEnd = static_cast<size_t>(got);
}

uint8_t ByteFile::ReadByteSlow() {
  uint8_t byte;
  Read(&byte, 1);
  return byte;
}

void ByteFile::Read(void* destination, size_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  while (count > 0) {
    if (ReadPos == ReadEnd) {
      if (Pos >= Length) RunError(ErrorDiskRead, Describe(Path, "read past the end of the file"));
      Fill();
      if (ReadEnd == 0) RunError(ErrorDiskRead, Describe(Path, "read failed"));
    }
    size_t take = std::min(count, ReadEnd - ReadPos);
    std::memcpy(out, Buffer.data() + ReadPos, take);
    ReadPos += take, Pos += take, out += take, count -= take;
  }
}

void ByteFile::Flush() {
  size_t done = 0;
  while (done < WriteCount) {
    ssize_t put = pwrite(Fd, Buffer.data() + done, WriteCount - done, BufferStart + done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) RunError(ErrorDiskWrite, Describe(Path, put < 0 ? std::strerror(errno) : "write failed"));
    done += static_cast<size_t>(put);
  }
  WriteCount = 0;
  BufferStart = Pos;
}

void ByteFile::Write(const void* source, size_t count) {
  auto* in = static_cast<const uint8_t*>(source);
  while (count > 0) {
    if (WriteCount == Buffer.size()) Flush();
    size_t take = std::min(count, Buffer.size() - WriteCount);
    std::memcpy(Buffer.data() + WriteCount, in, take);
    WriteCount += take, Pos += take, in += take, count -= take;
  }
  Length = std::max(Length, Pos);
}

void ByteFile::Seek(int64_t position) {
  if (position < 0) position = 0;
  if (Writing) {
    Flush();
    Pos = BufferStart = position;
    return;
  }
  // A move inside the bytes already buffered keeps them.
  if (position >= BufferStart && position <= BufferStart + static_cast<int64_t>(ReadEnd)) {
    ReadPos = static_cast<size_t>(position - BufferStart);
  } else {
    ReadPos = ReadEnd = 0;
  }
  Pos = position;
}

void ByteFile::Close() {
  if (Fd < 0) return;
  if (Writing) Flush();
  int fd = Fd;
  Fd = -1;
  if (::close(fd) != 0 && Writing) RunError(ErrorDiskWrite, Describe(Path, std::strerror(errno)));
}

static bool MatchPart(std::string_view name, std::string_view mask) {
  size_t i = 0;
  for (char m : mask) {
    if (m == '*') return true;
    if (i >= name.size()) return false;
    if (m != '?' && std::tolower(static_cast<unsigned char>(m)) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
    ++i;
  }
  return i == name.size();
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  auto split = [](std::string_view text, std::string_view& base, std::string_view& extension) {
    size_t dot = text.rfind('.');
    // A leading dot (a hidden file) belongs to the name part.
    if (dot == std::string_view::npos || dot == 0) {
      base = text, extension = {};
    } else {
      base = text.substr(0, dot), extension = text.substr(dot + 1);
    }
  };
  std::string_view nameBase, nameExtension, maskBase, maskExtension;
  split(name, nameBase, nameExtension);
  split(mask, maskBase, maskExtension);
  return MatchPart(nameBase, maskBase) && MatchPart(nameExtension, maskExtension);
}

std::vector<std::string> FindFiles(std::string_view mask) {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string shown = ScreenName(name);
    if (MatchesMask(shown, mask)) names.push_back(shown);
  }
  closedir(dir);
  return names;
}
