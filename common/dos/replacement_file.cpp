#include "common/dos/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>

namespace glean {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel follows them
constexpr int kNameTries = 100;

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME.gleanXXXXXXXX" beside `target`: hidden, and told apart from any
// file the board uses.
std::string beside_name(const std::string& target, unsigned long long salt) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".glean%08llx", salt & 0xFFFFFFFFull);
  const std::string dir = directory_of(target);
  return (dir == "/" ? "" : dir) + "/." + base_of(target) + suffix;
}

}  // namespace

std::string followed_links(const std::string& path) {
  std::string at = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char link[PATH_MAX];
    const ssize_t n = readlink(at.c_str(), link, sizeof link - 1);
    if (n <= 0) return at;
    const std::string to(link, static_cast<size_t>(n));
    at = to.front() == '/' ? to : directory_of(at) + "/" + to;
  }
  return at;
}

ReplacementFile::ReplacementFile(std::string target) : target_(followed_links(target)) {
  struct stat old;
  const bool exists = stat(target_.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    error_ = EISDIR;
    return;
  }
  if (exists && !S_ISREG(old.st_mode)) {
    fd_ = UniqueFd(::open(target_.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd_.is_open()) error_ = errno;
    return;
  }
  unsigned long long salt =
      static_cast<unsigned long long>(getpid()) * 0x9E3779B97F4A7C15ull ^
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int i = 0; i < kNameTries; ++i, salt = salt * 6364136223846793005ull + 1442695040888963407ull) {
    std::string name = beside_name(target_, salt >> 16);
    fd_ = UniqueFd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd_.is_open()) {
      beside_ = std::move(name);
      break;
    }
    if (errno != EEXIST) break;
  }
  if (!fd_.is_open()) {
    error_ = errno;
    return;
  }
  if (exists) {
    // The old copy's owner where this user may give it (root may), and its mode.
    const bool owned_as_before = fchown(fd_.get(), old.st_uid, old.st_gid) == 0;
    (void)owned_as_before;
    if (fchmod(fd_.get(), old.st_mode & 07777) != 0) error_ = errno;
  }
  if (error_) {
    fd_.close();
    unlink(beside_.c_str());
    beside_.clear();
  }
}

ReplacementFile::~ReplacementFile() {
  fd_.close();
  if (!beside_.empty()) unlink(beside_.c_str());
}

UniqueFd ReplacementFile::writer_fd() const {
  return UniqueFd(fd_.is_open() ? fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0) : -1);
}

int ReplacementFile::commit() {
  if (!fd_.is_open()) return error_ ? error_ : EBADF;
  // On the disk before it takes the name: after a power cut the name holds
  // the old text or the new one. A device or FIFO may not sync.
  if (fsync(fd_.get()) != 0 && errno != EINVAL && errno != EROFS) return errno;
  if (const int e = fd_.close()) return e;
  if (beside_.empty()) return 0;
  if (rename(beside_.c_str(), target_.c_str()) != 0) return errno;
  beside_.clear();
  return 0;
}

}  // namespace glean
