// Preloaded into a run of gleanrol by a test: every ftruncate first creates
// the file named by GLEAN_HELD_MARKER, then waits until the file named by
// GLEAN_HELD_RELEASE exists. This holds the run between finding an
// end-of-file byte at the end of its import file and cutting it off, for as
// long as the test needs to start another node's run in between.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using Truncate = int (*)(int, off_t);

// A test that never releases the run does not hang it for ever.
constexpr int kMostWaitMs = 120 * 1000;

void hold() {
  const char* marker = getenv("GLEAN_HELD_MARKER");
  const char* release = getenv("GLEAN_HELD_RELEASE");
  if (!marker || !release) return;
  const int fd = open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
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
