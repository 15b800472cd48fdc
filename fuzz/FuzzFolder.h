// A folder of its own for one input of a fuzz target that works on named files:
// made and entered when the input starts, emptied and removed when it ends, so
// that a target can see what else a run left beside its files. The folder the
// fuzzer started in (with its corpus) is the current one again afterwards.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

class FuzzFolder {
 public:
  FuzzFolder() : Path("/tmp/veltor-fuzz-" + std::to_string(getpid())), Previous(open(".", O_RDONLY | O_DIRECTORY)) {
    mkdir(Path.c_str(), 0700);
    if (Previous < 0 || chdir(Path.c_str()) != 0) std::abort();
  }
  ~FuzzFolder() {
    for (const std::string& name : Entries()) unlink(name.c_str());
    if (fchdir(Previous) != 0) std::abort();
    close(Previous);
    rmdir(Path.c_str());
  }
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  // Every entry of the current folder but . and .., hidden ones included.
  static std::vector<std::string> Entries() {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    if (!dir) std::abort();
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
  }

 private:
  std::string Path;
  int Previous;
};
