// A shared library loaded at its first use instead of at start, for the front
// ends whose libraries bring more than a short run needs (SDL for the speaker,
// libchafa for the terminal's symbols): a run that never uses one never loads it.
#pragma once
#include <type_traits>

struct LazyLibrary {
  // The SONAME, the name the package depends on: never the bare .so, which only
  // the library's development package installs.
  const char* Name;
  enum { NotTried, Loaded, Absent } State = NotTried;
  void* Handle = nullptr;
};

// One call of the library, found by its name into a pointer of its own type.
template <typename Function>
struct LibraryCall {
  const char* Name;
  Function& Slot;
};
template <typename Function>
LibraryCall(const char*, Function&) -> LibraryCall<Function>;

void* OpenLazyLibrary(const char* name);  // null when it cannot be loaded
void* FindLibraryCall(void* handle, const char* name);

// True when the library is loaded with every call given, each slot then set. A
// library that is missing, or lacks any one of the calls (another version), is
// absent: none of it is ever called, as though it were not installed. The
// first answer holds for the rest of the run.
template <typename... Functions>
bool LoadLazyLibrary(LazyLibrary& library, LibraryCall<Functions>... calls) {
  if (library.State == LazyLibrary::NotTried) {
    void* handle = OpenLazyLibrary(library.Name);
    auto find = [handle](auto& call) {
      void* found = FindLibraryCall(handle, call.Name);
      call.Slot = reinterpret_cast<std::remove_reference_t<decltype(call.Slot)>>(found);
      return found != nullptr;
    };
    const bool complete = handle && (find(calls) && ...);
    // An incomplete library stays open but unused: unloading one that may have
    // started threads of its own is no safer than keeping it.
    if (!complete) ((calls.Slot = nullptr), ...);
    library.Handle = complete ? handle : nullptr;
    library.State = complete ? LazyLibrary::Loaded : LazyLibrary::Absent;
  }
  return library.State == LazyLibrary::Loaded;
}
