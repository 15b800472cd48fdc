/*
 * Checks a path against the file system and ends a failed check by throwing, through Refuse or
 * RunError. WriteTarget follows links by hand to a final path, CheckWritable tests a path and its
 * folder without changing either, and CreateFailed words the errno of a creation that failed all
 * the same.
 */
#include "pc/WriteChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "pc/FileNames.h"
#include "pc/RunError.h"

constexpr int MaxLinkHops = 40;  // as the kernel counts before ELOOP

std::string SpecialFileRefusal(const std::string& path) {
  return path + " is not a regular file (a pipe, a device or a socket); only files can be used.";
}

void RefuseSpecialFile(const std::string& path) { Refuse(SpecialFileRefusal(path)); }

[[noreturn]] static void RefuseLinkLoop(const std::string& path) {
  Refuse(path + " is a loop of symbolic links that leads to no file.");
}

void WriteFailed(const std::string& path, const std::string& why) { RunError(ErrorDiskWrite, path + ": " + why); }

std::string WriteTarget(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    struct stat info;
    if (lstat(at.c_str(), &info) != 0) {
      if (errno == ELOOP) RefuseLinkLoop(path);
      // A name that cannot be looked up, such as a new file or the missing target of a link, is
      // itself the path to write.
      return at;
    }
    if (!S_ISLNK(info.st_mode)) return at;
    char target[PATH_MAX];
    const ssize_t length = readlink(at.c_str(), target, sizeof target);
    // A full buffer may hold a target that was cut short, so the link's own path is returned
    // rather than a wrong one.
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) return at;
    // A relative target is read from the link's own folder, as the kernel reads it.
    const std::string next(target, static_cast<size_t>(length));
    // A link out/a.bmp to b.bmp gives out/b.bmp; a link named without a slash lies in the current
    // folder, so its target stands as read.
    at = next[0] == '/' || at.find('/') == std::string::npos ? next : FolderOf(at) + "/" + next;
  }
  RefuseLinkLoop(path);
}

// No write bit at all is read-only for everyone: access() alone would let root
// replace such a file without a word.
static bool MayWrite(const std::string& path, mode_t mode, int how) {
  return (mode & 0222) != 0 && faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0;
}

[[noreturn]] static void FolderIsReadOnly(const std::string& path, const std::string& folder) {
  WriteFailed(path, "the folder " + folder + " is read-only");
}

mode_t CheckWritable(const std::string& path) {
  struct stat info;
  mode_t mode = 0;
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) WriteFailed(path, "is a folder");
    if (!S_ISREG(info.st_mode)) RefuseSpecialFile(path);
    if (!MayWrite(path, info.st_mode, W_OK)) WriteFailed(path, "the file is read-only");
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
    // becomes 0644.
    mode = info.st_mode & 07777;
  }
  const std::string folder = FolderOf(path);
  // Tested for an existing file too. Making an entry in a folder takes both write and search
  // permission; a folder that does not exist passes here.
  if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && !MayWrite(folder, info.st_mode, W_OK | X_OK))
    FolderIsReadOnly(path, folder);
  return mode;
}

void CreateFailed(const std::string& path, int error) {
  if (error == EACCES || error == EPERM || error == EROFS) FolderIsReadOnly(path, FolderOf(path));
  WriteFailed(path, std::strerror(error));
}
