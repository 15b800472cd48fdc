#include "pc/ByteFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pc/Device.h"
#include "pc/FileNames.h"
#include "pc/PartialFiles.h"
#include "pc/RunError.h"
#include "pc/WriteChecks.h"

constexpr size_t FileBufferSize = 1 << 16;
constexpr int FillsPerFramePoint = 4;  // a frame point every 256 KB read

// Not zeroed: only the bytes read into it or written to it are ever looked at,
// and zeroing would touch every page of it for a file of a few bytes.
static std::unique_ptr<uint8_t[]> NewBuffer() { return std::unique_ptr<uint8_t[]>(new uint8_t[FileBufferSize]); }

static std::string Describe(const std::string& path, const char* what) {
  return path + ": " + what;
}

static mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

ByteFile ByteFile::OpenRead(std::string_view name) { return Open(name, false); }

ByteFile ByteFile::OpenReadTold(std::string_view name) { return Open(name, true); }

ByteFile ByteFile::Open(std::string_view name, bool told) {
  ByteFile file;
  file.Told = told;
  // Opening a socket fails and opening a device may act on it: what is not a
  // file is refused before it is opened.
  struct stat info;
  if (ResolvedFile(name, file.Path, info) && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
    file.RefuseNotAFile();
  // Without O_NONBLOCK a named pipe put in its place meanwhile would hold the open until a writer came.
  file.Fd = open(file.Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file.Fd < 0) file.Fail(ErrorFileNotFound, std::strerror(errno));
  if (fstat(file.Fd, &info) != 0 || S_ISDIR(info.st_mode)) file.Fail(ErrorFileNotFound, "not a file");
  if (!S_ISREG(info.st_mode)) file.RefuseNotAFile();
  file.Length = info.st_size;
  file.Buffer = NewBuffer();
  return file;
}

void ByteFile::Fail(int code, const char* what) const {
  if (Told) throw FailedRead(code, Describe(Path, what));
  RunError(code, Describe(Path, what));
}

void ByteFile::RefuseNotAFile() const {
  if (Told) throw RefusedRead(SpecialFileRefusal(Path));
  RefuseSpecialFile(Path);
}

// Where the file system allows it the file has no name until it is complete, so
// not even SIGKILL can leave part of it behind; elsewhere it has a hidden name
// beside its own, removed by every stop that can run code.
ByteFile ByteFile::Create(std::string_view name) {
  ByteFile file;
  file.Path = WriteTarget(ResolveName(name));
  const mode_t kept = CheckWritable(file.Path);
  file.Writing = true;
  file.Replacing = kept != 0;
  file.Fd = NamedPartialFilesOnly() ? -1 : open(FolderOf(file.Path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (file.Fd < 0 && (NamedPartialFilesOnly() || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // mkostemp fills the slot's name in place, so from the moment the file exists the slot names it.
    const int slot = TakePartialSlot(file.Path);
    MarkPartialSlot(slot);
    file.Fd = mkostemp(PartialPath(slot), O_CLOEXEC);
    if (file.Fd >= 0)
      file.PartialSlot = slot;
    else
      ReleasePartialSlot(slot);
    // mkostemp makes the file for its owner alone.
    if (file.Fd >= 0 && !kept && fchmod(file.Fd, 0666 & ~CurrentUmask()) != 0)
      WriteFailed(file.Path, std::strerror(errno));
  }
  if (file.Fd < 0) CreateFailed(file.Path, errno);
  if (kept && fchmod(file.Fd, kept) != 0) WriteFailed(file.Path, std::strerror(errno));
  file.Buffer = NewBuffer();
  return file;
}

ByteFile::ByteFile(ByteFile&& other) noexcept { *this = std::move(other); }

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    Discard();
    Fd = other.Fd, Writing = other.Writing, Told = other.Told, PartialSlot = other.PartialSlot;
    Path = std::move(other.Path);
    Pos = other.Pos, Length = other.Length, Buffer = std::move(other.Buffer);
    ReadPos = other.ReadPos, ReadEnd = other.ReadEnd, BufferStart = other.BufferStart;
    WriteCount = other.WriteCount, FillsUnchecked = other.FillsUnchecked, Reserved = other.Reserved;
    other.Fd = -1, other.PartialSlot = -1;
  }
  return *this;
}

// A file not completed leaves nothing behind: the name keeps what it held before.
void ByteFile::Discard() {
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
  if (PartialSlot < 0) return;
  RemovePartialFile(PartialSlot);
  PartialSlot = -1;
}

ByteFile::~ByteFile() { Discard(); }

void ByteFile::Fill() {
  // A long read (a colour map of gigabytes) answers a stop as drawing does.
  if (++FillsUnchecked == FillsPerFramePoint) {
    FillsUnchecked = 0;
    PcFramePoint();
  }
  BufferStart = Pos;
  ReadPos = ReadEnd = 0;
  ssize_t got;
  do got = pread(Fd, Buffer.get(), FileBufferSize, Pos);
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
      if (Pos >= Length) Fail(ErrorDiskRead, "read past the end of the file");
      Fill();
      if (ReadEnd == 0) Fail(ErrorDiskRead, "read failed");
    }
    size_t take = std::min(count, ReadEnd - ReadPos);
    std::memcpy(out, Buffer.get() + ReadPos, take);
    ReadPos += take, Pos += take, out += take, count -= take;
  }
}

void ByteFile::Flush() {
  size_t done = 0;
  while (done < WriteCount) {
    ssize_t put = pwrite(Fd, Buffer.get() + done, WriteCount - done, BufferStart + done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) WriteFailed(Path, put < 0 ? std::strerror(errno) : "write failed");
    done += static_cast<size_t>(put);
  }
  WriteCount = 0;
  BufferStart = Pos;
}

void ByteFile::Write(const void* source, size_t count) {
  if (count == 0) return;  // a position moved past the end makes no file longer
  auto* in = static_cast<const uint8_t*>(source);
  while (count > 0) {
    // Blocks end on multiples of the buffer's size, so that each write fills
    // whole pages of the file, whatever the position the writing started at.
    const size_t room = FileBufferSize - static_cast<size_t>(BufferStart % FileBufferSize);
    if (WriteCount == room) Flush();
    size_t take = std::min(count, room - WriteCount);
    std::memcpy(Buffer.get() + WriteCount, in, take);
    WriteCount += take, Pos += take, in += take, count -= take;
  }
  Length = std::max(Length, Pos);
}

void ByteFile::Reserve(int64_t size) {
#ifdef __EMSCRIPTEN__
  // Only a hint: a file that cannot take the length grows as it is written.
  if (Writing && size > std::max(Length, Reserved) && ftruncate(Fd, size) == 0) Reserved = size;
#else
  (void)size;
#endif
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

// Gives the unnamed file open as fd the name given; errno says why not.
static bool LinkUnnamed(int fd, const char* name) {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  return linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0;  // no /proc: only where privileged
}

// The whole file takes its name: at once where the name is free, else by a rename
// from a name of its own, which replaces the earlier file in one step. A name
// that held a file when this one was made is not tried first: it would be refused.
void ByteFile::LinkIntoPlace() {
  if (!Replacing) {
    if (LinkUnnamed(Fd, Path.c_str())) return;
    if (errno != EEXIST) WriteFailed(Path, std::strerror(errno));
  }
  const int slot = TakePartialSlot(Path);
  char* partial = PartialPath(slot);
  for (int attempt = 0;; ++attempt) {
    PickPartialName(slot);
    if (LinkUnnamed(Fd, partial)) break;
    if (errno != EEXIST || attempt == 100) WriteFailed(Path, std::strerror(errno));
  }
  MarkPartialSlot(slot);
  PartialSlot = slot;
  if (rename(partial, Path.c_str()) != 0) WriteFailed(Path, std::strerror(errno));
  ReleasePartialSlot(slot);
  PartialSlot = -1;
}

void ByteFile::Close() {
  if (Fd < 0) return;
  if (!Writing) {
    ::close(Fd);
    Fd = -1;
    return;
  }
  // On disk before it takes the name: a crash afterwards finds the old file or the new one.
  Flush();
  if (Reserved > Length && ftruncate(Fd, Length) != 0) WriteFailed(Path, std::strerror(errno));
#ifndef __EMSCRIPTEN__
  if (fsync(Fd) != 0 && errno != EINVAL) WriteFailed(Path, std::strerror(errno));
#endif  // the page's fsync stores its whole folder in the browser; the page stores each file it finds changed
  if (PartialSlot < 0) LinkIntoPlace();
  const int fd = Fd;
  Fd = -1;
  if (::close(fd) != 0) WriteFailed(Path, std::strerror(errno));
  if (PartialSlot < 0) return;
  if (rename(PartialPath(PartialSlot), Path.c_str()) != 0)
    WriteFailed(Path, std::strerror(errno));
  ReleasePartialSlot(PartialSlot);
  PartialSlot = -1;
}

