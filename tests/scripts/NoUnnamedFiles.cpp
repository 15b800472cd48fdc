// Put into veltor-depthmap by a test with LD_PRELOAD. With VELTOR_NO_TMPFILE set,
// the file system seems to have no unnamed temporary files (an open with
// O_TMPFILE fails as it does on one that has none). With VELTOR_PAUSE_AT_READ=N
// the program stops at its N-th read of the picture, after making the file
// VELTOR_PAUSED_FILE, until a signal ends it: a signal that surely comes while
// the depth map is being made, however fast or slow the machine.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int Refused(int flags) {
  if (!std::getenv("VELTOR_NO_TMPFILE") || (flags & O_TMPFILE) != O_TMPFILE) return 0;
  errno = EOPNOTSUPP;
  return -1;
}

void MaybePause() {
  static long reads;
  const char* at = std::getenv("VELTOR_PAUSE_AT_READ");
  if (!at || ++reads != std::atol(at)) return;
  if (const char* paused = std::getenv("VELTOR_PAUSED_FILE")) {
    const int fd = Real<int (*)(const char*, int, ...)>("open")(paused, O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) close(fd);
  }
  for (;;) pause();
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {  // only then is there a mode to take
    va_list rest;
    va_start(rest, flags);
    mode = static_cast<mode_t>(va_arg(rest, int));
    va_end(rest);
  }
  if (Refused(flags)) return -1;
  return Real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {  // only then is there a mode to take
    va_list rest;
    va_start(rest, flags);
    mode = static_cast<mode_t>(va_arg(rest, int));
    va_end(rest);
  }
  if (Refused(flags)) return -1;
  return Real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

ssize_t pread(int fd, void* out, size_t count, off_t at) {
  MaybePause();
  return Real<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, out, count, at);
}

ssize_t pread64(int fd, void* out, size_t count, off_t at) {
  MaybePause();
  return Real<ssize_t (*)(int, void*, size_t, off_t)>("pread64")(fd, out, count, at);
}

}  // extern "C"
