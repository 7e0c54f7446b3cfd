// Preloaded into a run of gleantop watch: inotify as the systems where the
// watch has to look at the files instead. GLEAN_INOTIFY=unusable: no instance
// can be made (inotify_init1 fails with EMFILE, as when the user's instances
// are used up). GLEAN_INOTIFY=silent: every watch of a directory that is there
// is taken, and no event ever comes (as on a network file system).
#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace {

bool mode_is(const char* mode) {
  const char* set = getenv("GLEAN_INOTIFY");
  return set != nullptr && strcmp(set, mode) == 0;
}

}  // namespace

extern "C" int inotify_init1(int flags) {
  using Init = int (*)(int);
  static const auto real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "inotify_init1"));
  if (!mode_is("unusable")) return real(flags);
  errno = EMFILE;
  return -1;
}

extern "C" int inotify_add_watch(int fd, const char* path, uint32_t mask) {
  using AddWatch = int (*)(int, const char*, uint32_t);
  static const auto real = reinterpret_cast<AddWatch>(dlsym(RTLD_NEXT, "inotify_add_watch"));
  if (!mode_is("silent")) return real(fd, path, mask);
  static int next_wd = 1;
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  return next_wd++;
}
