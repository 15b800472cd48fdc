/*
 * Translates file names between code page 437 and the UTF-8 on disk, and finds them there by name
 * or by mask. ResolveName and SameFile both rest on ResolvedFile, which tries the exact name
 * before it scans the folder. Failures show only in the return values.
 */
#include "pc/FileNames.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "pc/CodePage.h"

std::optional<std::string> ProgramFileName(std::string_view given) {
  std::string name = Utf8TextToCp437(given);
  // A character the page lacks turns into '?' and does not convert back: "☺.txt" becomes "?.txt",
  // differs from given and is refused.
  if (Cp437TextToUtf8(name) != given) return std::nullopt;
  return name;
}

bool ResolvedFile(std::string_view name, std::string& path, struct stat& info) {
  path = Cp437TextToUtf8(name);
  if (path.empty()) return false;
  if (stat(path.c_str(), &info) == 0) return true;
  size_t slash = path.rfind('/');
  // The folder keeps its slash so that the entry's name can be appended: "saves/Game.dat" splits
  // into "saves/" and "Game.dat". Only the last part is matched without regard to case; the folder
  // must be spelled exactly.
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, base.c_str()) == 0) {
      path = (slash == std::string::npos ? "" : folder) + entry->d_name;
      found = true;
      break;
    }
  }
  closedir(dir);
  // An entry can be a dangling link: the result is then false, though path already holds the
  // entry's spelling.
  return found && stat(path.c_str(), &info) == 0;
}

std::string ResolveName(std::string_view name) {
  std::string path;
  struct stat info;
  // The result can be ignored because path is set either way, also for a file yet to be made.
  ResolvedFile(name, path, info);
  return path;
}

bool SameFile(std::string_view first, std::string_view second) {
  std::string path;
  struct stat a, b;
  if (!ResolvedFile(first, path, a) || !ResolvedFile(second, path, b)) return false;
  // An inode number is unique only within its device, so both are compared; hard links to one file
  // count as the same.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

static bool MatchPart(std::string_view name, std::string_view mask) {
  size_t i = 0;
  for (char m : mask) {
    // Whatever follows the star in this part is ignored: "a*z" matches "abc".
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
  // "*" has an empty extension, so it matches "README" but not "A.TXT"; "*.*" matches both.
  return MatchPart(nameBase, maskBase) && MatchPart(nameExtension, maskExtension);
}

std::vector<std::string> FindFiles(std::string_view mask) {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Matching after conversion lets "?" stand for one character such as "é", which is two bytes
    // on disk.
    std::string shown = Utf8TextToCp437(name);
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
  // readlink adds no terminating zero, so the length has to be passed.
  std::string program(path, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/'));
}
