#include "processor/import_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/dos_path.h"

namespace glean {
namespace {

constexpr char kEndOfFile = 0x1A;

// Several nodes may open the file at once: the look at its last byte and the
// cut are made under an exclusive lock, so no run cuts off what another has
// appended after removing the byte itself (runs append only after this).
void remove_end_of_file_byte(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  while (flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return;
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    char last = 0;
    if (pread(fd, &last, 1, st.st_size - 1) == 1 && last == kEndOfFile)
      (void)ftruncate(fd, st.st_size - 1);
  }
  flock(fd, LOCK_UN);
}

}  // namespace

DosLineWriter open_import_file(int& error) {
  error = 0;
  const std::string path = find_in_current_dir(kImportFileName);
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  // A file we may write but not read can still be appended to.
  if (!fd.is_open() && errno == EACCES)
    fd = UniqueFd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.is_open()) {
    error = errno;
    return {};
  }
  remove_end_of_file_byte(fd.get());
  return DosLineWriter(std::move(fd), path);
}

}  // namespace glean
