/*
 * Serves a picture's bytes by offset from a file, from memory or from a stream, and on top of that
 * reads them in order through one 64 KiB window. SourceReader keeps Start, the window's offset in
 * the picture, with At and End marking the next unread byte and the end of what was filled. Its
 * readers take from the window and call FillBuffer only once At has reached End. A short count
 * from ReadAt means the picture ends there, which is how the end travels up to the decoders.
 */
#include "depthmap/PictureSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "pc/FileNames.h"
#include "pc/RunError.h"

namespace {

[[noreturn]] void RefuseNotAFile(const std::string& path) {
  Refuse(path + " is not a regular file (a pipe, a device or a socket): give a file, or - to read standard input");
}

}  // namespace

std::string PicturePath(const std::string& name) {
  const std::optional<std::string> known = ProgramFileName(name);
  return known ? ResolveName(*known) : name;
}

FileSource::FileSource(const std::string& path) : Path(path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) RefuseNotAFile(path);
  Fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) RunError(ErrorFileNotFound, path + ": " + std::strerror(errno));
  // Checked again on the open descriptor, as the name may have come to mean something else since
  // stat. A directory also gets this far and is turned away below.
  if (fstat(Fd, &info) == 0 && S_ISREG(info.st_mode)) return;
  ::close(Fd);
  // The destructor does not run when a constructor throws, so the descriptor is closed by hand on
  // this path.
  Fd = -1;
  if (S_ISDIR(info.st_mode)) RunError(ErrorFileNotFound, path + ": not a file");
  RefuseNotAFile(path);
}

FileSource::~FileSource() {
  if (Fd >= 0) ::close(Fd);
}

size_t FileSource::ReadAt(int64_t at, uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    // pread may give less than asked before the end, so the loop goes on until the count is met or
    // it returns 0.
    const ssize_t got = pread(Fd, out + done, count - done, at + static_cast<int64_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RunError(ErrorDiskRead, Path + ": " + std::strerror(errno));
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

size_t MemorySource::ReadAt(int64_t at, uint8_t* out, size_t count) {
  if (at < 0 || static_cast<uint64_t>(at) >= Size) return 0;
  // With 10 bytes held, a request for 5 at offset 8 gives 2.
  count = std::min(count, Size - static_cast<size_t>(at));
  std::memcpy(out, Bytes + at, count);
  return count;
}

size_t StreamSource::ReadAt(int64_t at, uint8_t* out, size_t count) {
  const auto want = static_cast<size_t>(at) + count;
  while (!Ended && Kept.size() < want) {
    const size_t had = Kept.size();
    // Grows by at least 64 KiB to spare small reads, then is cut back to what arrived, so
    // Kept.size() is again the number of real bytes.
    Kept.resize(std::max(had + 65536, want));
    ssize_t got;
    do got = ::read(Fd, Kept.data() + had, Kept.size() - had);
    while (got < 0 && errno == EINTR);
    if (got < 0) RunError(ErrorDiskRead, std::string("standard input: ") + std::strerror(errno));
    Kept.resize(had + static_cast<size_t>(got));
    if (got == 0) Ended = true;
  }
  if (static_cast<size_t>(at) >= Kept.size()) return 0;
  count = std::min(count, Kept.size() - static_cast<size_t>(at));
  std::memcpy(out, Kept.data() + at, count);
  return count;
}

bool SourceReader::FillBuffer() {
  // Moves the window on to the first unread byte; at the picture's end Position() therefore stays
  // the same however often this is tried.
  Start += static_cast<int64_t>(At);
  At = 0;
  End = Source.ReadAt(Start, Buffer.get(), BufferSize);
  return End > 0;
}

size_t SourceReader::Read(uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    if (At == End && !FillBuffer()) break;
    const size_t take = std::min(count - done, End - At);
    std::memcpy(out + done, Buffer.get() + At, take);
    At += take, done += take;
  }
  return done;
}

// Gives only what is left in the window, so fewer bytes than asked does not mean the end; only 0
// does. The pointer holds until the next refill.
size_t SourceReader::Borrow(const uint8_t** bytes, size_t count) {
  if (At == End && !FillBuffer()) return 0;
  const size_t take = std::min(count, End - At);
  *bytes = Buffer.get() + At;
  At += take;
  return take;
}

void SourceReader::Seek(int64_t position) {
  position = std::max<int64_t>(position, 0);
  // A move within the window, its end included, costs no read. Any other only empties the window,
  // and the next read fills it from there.
  if (position >= Start && position <= Start + static_cast<int64_t>(End)) {
    At = static_cast<size_t>(position - Start);
    return;
  }
  Start = position;
  At = End = 0;
}

bool SourceReader::AtEnd() { return At == End && !FillBuffer(); }
