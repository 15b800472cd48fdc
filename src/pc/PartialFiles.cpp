/*
 * Keeps up to four temporary paths in static slots that a signal handler can walk. A slot is
 * taken, marked, and at the end released or removed; its mark alone decides whether
 * RemovePartialFiles unlinks the path.
 */
#include "pc/PartialFiles.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc/RunError.h"

constexpr int PartialCapacity = 4;  // files being written at the same time
constexpr char PartialSuffix[] = ".XXXXXX";

struct PartialFile {
  volatile sig_atomic_t InUse;
  char Path[PATH_MAX];
};
static PartialFile Partials[PartialCapacity];

static bool NamedPartialsOnly;

void UseNamedPartialFiles(bool named) { NamedPartialsOnly = named; }
bool NamedPartialFilesOnly() { return NamedPartialsOnly; }

// For dir/a.bmp the slot gets dir/.a.bmp.XXXXXX. Until MarkPartialSlot runs, a further call would
// hand out the same slot.
int TakePartialSlot(const std::string& path) {
  const std::string slash = path.find('/') == std::string::npos ? "" : path.substr(0, path.rfind('/') + 1);
  const std::string temporary = slash + "." + path.substr(slash.size()) + PartialSuffix;
  if (temporary.size() >= PATH_MAX) RunError(ErrorDiskWrite, path + ": the name is too long");
  for (int slot = 0; slot < PartialCapacity; ++slot) {
    if (Partials[slot].InUse) continue;
    std::memcpy(Partials[slot].Path, temporary.c_str(), temporary.size() + 1);
    return slot;
  }
  RunError(ErrorDiskWrite, path + ": too many files written at once");
}

char* PartialPath(int slot) { return Partials[slot].Path; }

void MarkPartialSlot(int slot) {
  // Keeps the compiler from moving the writes to the path below the flag, so a handler that sees
  // the mark sees the whole path.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  Partials[slot].InUse = 1;
}

void ReleasePartialSlot(int slot) {
  Partials[slot].InUse = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void RemovePartialFile(int slot) {
  // Unlinked before the release: a signal between the two only unlinks again, while the other
  // order could leave the file behind.
  unlink(Partials[slot].Path);
  ReleasePartialSlot(slot);
}

void PickPartialName(int slot) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static uint64_t state = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(time(nullptr));
  char* path = Partials[slot].Path;
  // sizeof is 8 with the dot and the closing zero, so 8 - 2 = 6 steps back reach the first X;
  // letters from an earlier call are overwritten.
  char* x = path + std::strlen(path) - (sizeof PartialSuffix - 2);
  for (int i = 0; i < 6; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    x[i] = letters[(state >> 33) % (sizeof letters - 1)];
  }
}

void RemovePartialFiles() {
  for (PartialFile& partial : Partials)
    if (partial.InUse) unlink(partial.Path);
}

// A library that ends the program with exit() (Xlib, when its server goes away)
// leaves no hidden name behind either.
static const bool RemovedAtExit = std::atexit(RemovePartialFiles) == 0;
