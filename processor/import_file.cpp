#include "processor/import_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "common/dos/dos_format.h"
#include "common/dos/dos_path.h"

namespace glean {
namespace {

constexpr auto kLockPoll = std::chrono::milliseconds(20);

// Takes the exclusive lock, waiting at most `wait.lock_ms` and no longer than
// the stop test allows.
ImportOpen lock_file(int fd, const ImportWait& wait) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait.lock_ms);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return ImportOpen::opened;
    if (errno != EWOULDBLOCK && errno != EINTR) return ImportOpen::failed;
    if (wait.stop && wait.stop()) return ImportOpen::stopped;
    if (std::chrono::steady_clock::now() >= give_up) return ImportOpen::locked;
    std::this_thread::sleep_for(kLockPoll);  // a signal cuts the sleep short
  }
}

// Several nodes may open the file at once: the look at its last byte and the
// cut are made under an exclusive lock, so no run cuts off what another has
// appended after removing the byte itself (runs append only after this).
ImportOpen remove_end_of_file_byte(int fd, const ImportWait& wait) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return ImportOpen::opened;
  const ImportOpen locked = lock_file(fd, wait);
  // A file system without locks: the byte is left, as no cut is safe there.
  if (locked == ImportOpen::failed) return ImportOpen::opened;
  if (locked != ImportOpen::opened) return locked;
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    char last = 0;
    if (pread(fd, &last, 1, st.st_size - 1) == 1 && last == kDosEndOfFile)
      (void)ftruncate(fd, st.st_size - 1);
  }
  flock(fd, LOCK_UN);
  return ImportOpen::opened;
}

}  // namespace

OpenedImport open_import_file(const ImportWait& wait) {
  OpenedImport result;
  const std::string path = find_in_current_dir(kImportFileName);
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  // A file we may write but not read can still be appended to.
  if (!fd.is_open() && errno == EACCES)
    fd = UniqueFd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.is_open()) {
    result.error = errno;
    return result;
  }
  result.outcome = remove_end_of_file_byte(fd.get(), wait);
  if (result.outcome != ImportOpen::opened) return result;
  result.writer = DosLineWriter(std::move(fd), path);
  result.writer.stop_when(wait.stop);
  return result;
}

}  // namespace glean
