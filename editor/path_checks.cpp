/*
 * Answers questions about a stored DOS path by asking the real file system. Each public function
 * first resolves the path to its Linux form; test_file_name then learns by opening, not by reading
 * permission bits, and host_path_problem puts a failure into words.
 */
#include "editor/path_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/dos/dos_path.h"
#include "common/dos/unique_fd.h"

namespace glean {
namespace {

bool is_directory(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool path_exists(std::string_view stored) {
  const HostPath path = resolve_dos_path(stored);
  struct stat st;
  return path.ok() && !path.path.empty() && stat(path.path.c_str(), &st) == 0;
}

bool test_file_name(std::string_view stored) {
  const HostPath path = resolve_dos_path(stored);
  // O_NOCTTY keeps a terminal device from becoming the controlling terminal, and O_NONBLOCK keeps
  // the open from waiting on a special file.
  if (UniqueFd rw(open_dos_path(path, O_RDWR | O_NONBLOCK | O_NOCTTY)); rw.is_open()) return true;
  // Only a file this test makes itself (O_EXCL) is removed again.
  if (UniqueFd created(open_dos_path(path, O_RDONLY | O_CREAT | O_EXCL, 0666)); created.is_open()) {
    created.close();
    unlink(path.path.c_str());
    return true;
  }
  // EEXIST means the name is there but did not open read-write, for example a read-only file. It
  // passes if it opens for reading; directories do too, so they are ruled out separately.
  if (errno != EEXIST) return false;
  UniqueFd existing(open_dos_path(path, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  return existing.is_open() && !is_directory(existing.get());
}

std::string host_path_problem(std::string_view stored, bool missing, size_t width) {
  const HostPath path = resolve_dos_path(stored);
  if (!path.ok()) return open_error_text(path, ENOENT);
  struct stat st;
  if (!missing || path.path.empty() || stat(path.path.c_str(), &st) == 0) return {};
  // Reached only when stat has just failed, so errno is still its own.
  const std::string why = std::string(": ") + std::strerror(errno);
  std::string tried = path.path;
  // With width 40 and ": No such file or directory" (27 characters), "..." and the last 10
  // characters of the path remain.
  if (tried.size() + why.size() > width && width > why.size() + 3)
    tried = "..." + tried.substr(tried.size() - (width - why.size() - 3));
  return tried + why;
}

}  // namespace glean
