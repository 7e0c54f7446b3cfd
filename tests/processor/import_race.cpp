// Preloaded into runs of gleanrol by the concurrency test, to stage a race on
// the import file without timing:
//
//   GLEAN_HELD_MARKER, GLEAN_HELD_RELEASE: every ftruncate first creates the
//     marker file, then waits until the release file exists. This holds the
//     run between finding an end-of-file byte at the end of its import file
//     and cutting it off, for as long as the test needs.
//   GLEAN_BUSY_MARKER: an exclusive flock that fails because another run
//     holds the lock creates the marker file: the run has reached the lock
//     and is waiting for it.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using Truncate = int (*)(int, off_t);
using Flock = int (*)(int, int);

// A test that never releases the run does not hang it for ever.
constexpr int kMostWaitMs = 120 * 1000;

void touch(const char* name) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
}

void hold() {
  const char* marker = getenv("GLEAN_HELD_MARKER");
  const char* release = getenv("GLEAN_HELD_RELEASE");
  if (!marker || !release) return;
  touch(marker);
  for (int waited = 0; waited < kMostWaitMs && access(release, F_OK) != 0; ++waited) usleep(1000);
}

int held(const char* name, int fd, off_t length) {
  hold();
  const auto real = reinterpret_cast<Truncate>(dlsym(RTLD_NEXT, name));
  return real ? real(fd, length) : -1;
}

}  // namespace

extern "C" int ftruncate(int fd, off_t length) { return held("ftruncate", fd, length); }
extern "C" int ftruncate64(int fd, off_t length) { return held("ftruncate64", fd, length); }

extern "C" int flock(int fd, int operation) {
  const auto real = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
  if (!real) return -1;
  const int result = real(fd, operation);
  const int error = errno;
  const char* busy = getenv("GLEAN_BUSY_MARKER");
  if (result != 0 && error == EWOULDBLOCK && (operation & LOCK_EX) && busy) touch(busy);
  errno = error;
  return result;
}
