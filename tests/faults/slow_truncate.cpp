// Preloaded into a run of gleanrol by a test: every ftruncate waits 300 ms
// first, which holds the run between finding an end-of-file byte at the end
// of its import file and cutting it off, long enough for another node's run
// to append in between.
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using Truncate = int (*)(int, off_t);

int slow(const char* name, int fd, off_t length) {
  usleep(300 * 1000);
  const auto real = reinterpret_cast<Truncate>(dlsym(RTLD_NEXT, name));
  return real ? real(fd, length) : -1;
}

}  // namespace

extern "C" int ftruncate(int fd, off_t length) { return slow("ftruncate", fd, length); }
extern "C" int ftruncate64(int fd, off_t length) { return slow("ftruncate64", fd, length); }
