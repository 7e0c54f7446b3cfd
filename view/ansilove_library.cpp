/*
 * Loads the shared library that draws PNG pages and looks up the four functions the program calls
 * in it. This happens once, when the first caller reaches the static object in load_ansilove(). A
 * failed load is kept as well: later calls return the same error without trying again.
 */
#include "view/ansilove_library.h"

#include <dlfcn.h>

#ifndef GLEAN_ANSILOVE_SONAME
#define GLEAN_ANSILOVE_SONAME "libansilove.so.1"
#endif

namespace glean {
namespace {

template <typename F>
bool find(void* handle, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(handle, name));
  return f != nullptr;
}

struct Loaded {
  AnsiloveLibrary api{};
  std::string error;
  bool ok = false;

  Loaded() {
    // RTLD_NOW resolves the library's functions here, so an unresolvable one fails the load
    // instead of a later call.
    void* handle = dlopen(GLEAN_ANSILOVE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      error = why ? why : "cannot load " GLEAN_ANSILOVE_SONAME;
      return;
    }
    // Kept loaded for the rest of the run.
    ok = find(handle, "ansilove_init", api.init) && find(handle, "ansilove_binary", api.binary) &&
         find(handle, "ansilove_error", api.error) && find(handle, "ansilove_clean", api.clean);
    if (!ok) error = GLEAN_ANSILOVE_SONAME ": a function is missing";
  }
};

}  // namespace

Result<const AnsiloveLibrary*> load_ansilove() {
  static const Loaded loaded;
  if (!loaded.ok) return Failure{{}, loaded.error, 0, {}};
  return &loaded.api;
}

}  // namespace glean
