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

// ".NAME.gleanXXXXXXXX" beside `target`: hidden, and told apart from any file
// the board uses (a DOS name has no leading dot).
std::string beside_name(const std::string& target, unsigned long long salt) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".glean%08llx", salt & 0xFFFFFFFFull);
  const std::string dir = directory_of(target);
  return (dir == "/" ? "" : dir) + "/." + base_of(target) + suffix;
}

unsigned long long first_salt() {
  return static_cast<unsigned long long>(getpid()) * 0x9E3779B97F4A7C15ull ^
         static_cast<unsigned long long>(
             std::chrono::steady_clock::now().time_since_epoch().count());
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

ReplacementFile::ReplacementFile(std::string target, int in_place_flags)
    : target_(followed_links(target)) {
  struct stat old;
  const bool exists = stat(target_.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    error_ = EISDIR;
    return;
  }
  // A file its owner made read-only stays so: the new one would take its place.
  if (exists && faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
    error_ = errno;
    return;
  }
  if (exists && !S_ISREG(old.st_mode)) {
    open_in_place(in_place_flags);
    return;
  }
  unsigned long long salt = first_salt();
  for (int i = 0; i < kNameTries;
       ++i, salt = salt * 6364136223846793005ull + 1442695040888963407ull) {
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
    if (exists && (error_ == EACCES || error_ == EPERM)) open_in_place(in_place_flags);
    return;
  }
  if (exists) {
    // The old copy's owner where this user may give it (root may), and its mode.
    const bool owned_as_before = fchown(fd_.get(), old.st_uid, old.st_gid) == 0;
    (void)owned_as_before;
    if (fchmod(fd_.get(), old.st_mode & 07777) != 0) {
      error_ = errno;
      discard();
    }
  }
}

void ReplacementFile::open_in_place(int flags) {
  fd_ = UniqueFd(::open(target_.c_str(), O_WRONLY | O_CLOEXEC | flags));
  error_ = fd_.is_open() ? 0 : errno;
  if (fd_.is_open() && (flags & O_NONBLOCK))
    fcntl(fd_.get(), F_SETFL, fcntl(fd_.get(), F_GETFL) & ~O_NONBLOCK);
}

ReplacementFile::~ReplacementFile() { discard(); }

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : target_(std::move(other.target_)),
      beside_(std::exchange(other.beside_, {})),
      fd_(std::move(other.fd_)),
      error_(other.error_) {}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    beside_ = std::exchange(other.beside_, {});
    fd_ = std::move(other.fd_);
    error_ = other.error_;
  }
  return *this;
}

void ReplacementFile::discard() {
  fd_.close();
  if (!beside_.empty()) unlink(beside_.c_str());
  beside_.clear();
}

UniqueFd ReplacementFile::writer_fd() const {
  return UniqueFd(fd_.is_open() ? fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0) : -1);
}

int ReplacementFile::commit(bool sync, bool (*stop)()) {
  if (!fd_.is_open()) return error_ ? error_ : EBADF;
  if (beside_.empty()) {
    // Written in place from its start: what is left of the old text goes.
    struct stat st;
    const off_t end = lseek(fd_.get(), 0, SEEK_CUR);
    if (fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode) && end >= 0 &&
        ftruncate(fd_.get(), end) != 0)
      return errno;
    return fd_.close();
  }
  // On the disk before it takes the name: after a power cut the name holds
  // the old text or the new one.
  if (sync && fsync(fd_.get()) != 0) return errno;
  if (const int e = fd_.close()) return e;
  // The sync can take seconds: a signal that came meanwhile keeps the old file.
  if (stop && stop()) return EINTR;
  if (rename(beside_.c_str(), target_.c_str()) != 0) return errno;
  beside_.clear();
  return 0;
}

}  // namespace glean
