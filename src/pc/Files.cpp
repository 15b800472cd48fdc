#include "pc/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "pc/Device.h"
#include "pc/KeyDecoder.h"
#include "pc/RunError.h"

constexpr size_t FileBufferSize = 1 << 16;
constexpr int FillsPerFramePoint = 4;  // a frame point every 256 KB read
constexpr int PartialCapacity = 4;  // files being written at the same time
constexpr char PartialSuffix[] = ".XXXXXX";
constexpr int MaxLinkHops = 40;  // as the kernel counts before ELOOP

// The temporary names of files being written, kept in fixed storage so that a
// signal handler can remove them without allocating. Path is filled in place by
// mkostemp, so from the moment the file exists its slot names it.
struct PartialFile {
  volatile sig_atomic_t InUse;
  char Path[PATH_MAX];
};
static PartialFile Partials[PartialCapacity];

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

[[noreturn]] static void RefuseSpecialFile(const std::string& path) {
  Refuse(path + " is not a regular file (a pipe, a device or a socket); only files can be used.");
}

ByteFile ByteFile::OpenRead(std::string_view name) {
  ByteFile file;
  file.Path = ResolveName(name);
  // Opening a socket fails and opening a device may act on it: what is not a
  // file is refused before it is opened.
  struct stat info;
  if (stat(file.Path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
    RefuseSpecialFile(file.Path);
  // Without O_NONBLOCK a named pipe put in its place meanwhile would hold the open until a writer came.
  file.Fd = open(file.Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file.Fd < 0) RunError(ErrorFileNotFound, Describe(file.Path, std::strerror(errno)));
  if (fstat(file.Fd, &info) != 0 || S_ISDIR(info.st_mode))
    RunError(ErrorFileNotFound, Describe(file.Path, "not a file"));
  if (!S_ISREG(info.st_mode)) RefuseSpecialFile(file.Path);
  file.Length = info.st_size;
  file.Buffer.resize(FileBufferSize);
  return file;
}

[[noreturn]] static void RefuseLinkLoop(const std::string& path) {
  Refuse(path + " is a loop of symbolic links that leads to no file.");
}

static std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A symbolic link is written through, as opening it would: the file it leads to is
// the one replaced, or made when the link dangles, and the link stays.
static std::string WriteTarget(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    struct stat info;
    if (lstat(at.c_str(), &info) != 0) {
      if (errno == ELOOP) RefuseLinkLoop(path);
      return at;
    }
    if (!S_ISLNK(info.st_mode)) return at;
    char target[PATH_MAX];
    const ssize_t length = readlink(at.c_str(), target, sizeof target);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) return at;
    const std::string next(target, static_cast<size_t>(length));
    at = next[0] == '/' || at.find('/') == std::string::npos ? next : FolderOf(at) + "/" + next;
  }
  RefuseLinkLoop(path);
}

static mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// No write bit at all is read-only for everyone: access() alone would let root
// replace such a file without a word.
static bool MayWrite(const std::string& path, mode_t mode, int how) {
  return (mode & 0222) != 0 && faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0;
}

[[noreturn]] static void FolderIsReadOnly(const std::string& path, const std::string& folder) {
  RunError(ErrorDiskWrite, Describe(path, ("the folder " + folder + " is read-only").c_str()));
}

// What the file's name allows before anything is made: 0 for a new file (the umask
// decides its mode), else the mode of the file it replaces, which it keeps.
static mode_t CheckWritable(const std::string& path) {
  struct stat info;
  mode_t mode = 0;
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) RunError(ErrorDiskWrite, Describe(path, "is a folder"));
    if (!S_ISREG(info.st_mode)) RefuseSpecialFile(path);
    if (!MayWrite(path, info.st_mode, W_OK)) RunError(ErrorDiskWrite, Describe(path, "the file is read-only"));
    mode = info.st_mode & 07777;
  }
  const std::string folder = FolderOf(path);
  if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && !MayWrite(folder, info.st_mode, W_OK | X_OK))
    FolderIsReadOnly(path, folder);
  return mode;
}

static bool NamedPartialsOnly;

void UseNamedPartialFiles(bool named) { NamedPartialsOnly = named; }

static int TakePartialSlot(const std::string& path) {
  const std::string slash = path.find('/') == std::string::npos ? "" : path.substr(0, path.rfind('/') + 1);
  const std::string temporary = slash + "." + path.substr(slash.size()) + PartialSuffix;
  if (temporary.size() >= PATH_MAX) RunError(ErrorDiskWrite, Describe(path, "the name is too long"));
  for (int slot = 0; slot < PartialCapacity; ++slot) {
    if (Partials[slot].InUse) continue;
    std::memcpy(Partials[slot].Path, temporary.c_str(), temporary.size() + 1);
    return slot;
  }
  RunError(ErrorDiskWrite, Describe(path, "too many files written at once"));
}

// From here on a fatal signal's handler removes the slot's name.
static void MarkPartialSlot(int slot) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  Partials[slot].InUse = 1;
}

static void ReleasePartialSlot(int slot) {
  Partials[slot].InUse = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void RemovePartialFiles() {
  for (PartialFile& partial : Partials)
    if (partial.InUse) unlink(partial.Path);
}

// A library that ends the program with exit() (Xlib, when its server goes away)
// leaves no hidden name behind either.
static const bool RemovedAtExit = std::atexit(RemovePartialFiles) == 0;

[[noreturn]] static void CreateFailed(const std::string& path, int error) {
  if (error == EACCES || error == EPERM || error == EROFS) FolderIsReadOnly(path, FolderOf(path));
  RunError(ErrorDiskWrite, Describe(path, std::strerror(error)));
}

// Where the file system allows it the file has no name until it is complete, so
// not even SIGKILL can leave part of it behind; elsewhere it has a hidden name
// beside its own, removed by every stop that can run code.
ByteFile ByteFile::Create(std::string_view name) {
  ByteFile file;
  file.Path = WriteTarget(ResolveName(name));
  const mode_t kept = CheckWritable(file.Path);
  file.Writing = true;
  file.Fd = NamedPartialsOnly ? -1 : open(FolderOf(file.Path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (file.Fd < 0 && (NamedPartialsOnly || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // mkostemp fills the slot's name in place, so from the moment the file exists the slot names it.
    const int slot = TakePartialSlot(file.Path);
    MarkPartialSlot(slot);
    file.Fd = mkostemp(Partials[slot].Path, O_CLOEXEC);
    if (file.Fd >= 0)
      file.PartialSlot = slot;
    else
      ReleasePartialSlot(slot);
    // mkostemp makes the file for its owner alone.
    if (file.Fd >= 0 && !kept && fchmod(file.Fd, 0666 & ~CurrentUmask()) != 0)
      RunError(ErrorDiskWrite, Describe(file.Path, std::strerror(errno)));
  }
  if (file.Fd < 0) CreateFailed(file.Path, errno);
  if (kept && fchmod(file.Fd, kept) != 0) RunError(ErrorDiskWrite, Describe(file.Path, std::strerror(errno)));
  file.Buffer.resize(FileBufferSize);
  return file;
}

ByteFile::ByteFile(ByteFile&& other) noexcept { *this = std::move(other); }

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    Discard();
    Fd = other.Fd, Writing = other.Writing, PartialSlot = other.PartialSlot, Path = std::move(other.Path);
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
  unlink(Partials[PartialSlot].Path);
  ReleasePartialSlot(PartialSlot);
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
  if (count == 0) return;  // a position moved past the end makes no file longer
  auto* in = static_cast<const uint8_t*>(source);
  while (count > 0) {
    if (WriteCount == Buffer.size()) Flush();
    size_t take = std::min(count, Buffer.size() - WriteCount);
    std::memcpy(Buffer.data() + WriteCount, in, take);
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

// A name taken by nobody else, for the moment between linking and renaming.
static void PickPartialName(char* path) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static uint64_t state = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(time(nullptr));
  char* x = path + std::strlen(path) - (sizeof PartialSuffix - 2);
  for (int i = 0; i < 6; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    x[i] = letters[(state >> 33) % (sizeof letters - 1)];
  }
}

// The whole file takes its name: at once where the name is free, else by a rename
// from a name of its own, which replaces the earlier file in one step.
void ByteFile::LinkIntoPlace() {
  if (LinkUnnamed(Fd, Path.c_str())) return;
  if (errno != EEXIST) RunError(ErrorDiskWrite, Describe(Path, std::strerror(errno)));
  const int slot = TakePartialSlot(Path);
  char* partial = Partials[slot].Path;
  for (int attempt = 0;; ++attempt) {
    PickPartialName(partial);
    if (LinkUnnamed(Fd, partial)) break;
    if (errno != EEXIST || attempt == 100) RunError(ErrorDiskWrite, Describe(Path, std::strerror(errno)));
  }
  MarkPartialSlot(slot);
  PartialSlot = slot;
  if (rename(partial, Path.c_str()) != 0) RunError(ErrorDiskWrite, Describe(Path, std::strerror(errno)));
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
  if (Reserved > Length && ftruncate(Fd, Length) != 0) RunError(ErrorDiskWrite, Describe(Path, std::strerror(errno)));
  if (fsync(Fd) != 0 && errno != EINVAL) RunError(ErrorDiskWrite, Describe(Path, std::strerror(errno)));
  if (PartialSlot < 0) LinkIntoPlace();
  const int fd = Fd;
  Fd = -1;
  if (::close(fd) != 0) RunError(ErrorDiskWrite, Describe(Path, std::strerror(errno)));
  if (PartialSlot < 0) return;
  if (rename(Partials[PartialSlot].Path, Path.c_str()) != 0)
    RunError(ErrorDiskWrite, Describe(Path, std::strerror(errno)));
  ReleasePartialSlot(PartialSlot);
  PartialSlot = -1;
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

std::string CurrentFolder() {
  char path[4096];
  return getcwd(path, sizeof path) ? path : ".";
}

std::string ProgramFolder() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string program(path, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/'));
}
