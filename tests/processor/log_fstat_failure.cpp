// Preloaded into a run of gleanrol or gleantop: fstat fails with EIO on the
// node's activity log (a descriptor whose file is named ACTIVITY.nnn), after
// writing into the caller's buffer the mode of a directory, as a failed
// call may leave it anything. A program that looks at the buffer after the
// failure reports a directory; one that looks at the failure reports EIO.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Fstat = int (*)(int, struct stat*);

bool is_activity_log(int fd) {
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const char* base = strrchr(target, '/');
  return strncmp(base ? base + 1 : target, "ACTIVITY.", 9) == 0;
}

}  // namespace

extern "C" int fstat(int fd, struct stat* st) {
  static const auto real = reinterpret_cast<Fstat>(dlsym(RTLD_NEXT, "fstat"));
  if (!is_activity_log(fd)) return real(fd, st);
  memset(st, 0, sizeof *st);
  st->st_mode = S_IFDIR | 0755;
  errno = EIO;
  return -1;
}
