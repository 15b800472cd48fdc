#include "frontends/loader/LazyLibrary.h"

#include <dlfcn.h>

// Its symbols stay its own: nothing else in the program is bound to them.
void* OpenLazyLibrary(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void* FindLibraryCall(void* handle, const char* name) { return dlsym(handle, name); }
