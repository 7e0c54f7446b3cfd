#include "top/site_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glean {

SiteFiles::SiteFiles(std::string dir) : dir_(std::move(dir)) {
  while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
  struct stat st;
  if (stat(dir_.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) fail(dir_, "not a directory", ENOTDIR);
    return;
  }
  if (errno != ENOENT || mkdir(dir_.c_str(), 0755) != 0)
    fail(dir_, "cannot make the directory", errno);
}

SiteFiles::~SiteFiles() {
  if (committed_) return;
  open_ = UniqueFd();
  for (const File& f : files_) unlink(f.temp.c_str());
}

void SiteFiles::fail(const std::string& path, std::string_view what, int error) {
  if (!failure_) failure_ = Failure{path, std::string(what), error};
}

int SiteFiles::begin(std::string_view name) {
  if (!ok()) return -1;
  File f{dir_ + "/" + std::string(name),
         dir_ + "/." + std::string(name) + "." + std::to_string(getpid()) + ".new"};
  open_ = UniqueFd(open(f.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!open_.is_open()) {
    fail(f.temp, "cannot create", errno);
    return -1;
  }
  files_.push_back(std::move(f));
  return open_.get();
}

void SiteFiles::finish(int write_error) {
  if (!open_.is_open()) return;
  const std::string& temp = files_.back().temp;
  if (write_error != 0) fail(temp, "cannot write", write_error);
  // No sync: the rename is what keeps a visitor from a part of a file, and a
  // site is made again from the store after a power cut. A full disk fails
  // the write or the close, which are both looked at.
  if (const int error = open_.close(); ok() && error != 0) fail(temp, "cannot write", error);
  open_ = UniqueFd();
}

void SiteFiles::add(std::string_view name, std::string_view bytes) {
  const int fd = begin(name);
  if (fd < 0) return;
  int error = 0;
  for (size_t done = 0; done < bytes.size() && error == 0;) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      error = errno;
    else
      done += static_cast<size_t>(n);
  }
  finish(error);
}

bool SiteFiles::commit() {
  if (!ok()) return false;
  for (const File& f : files_)
    if (rename(f.temp.c_str(), f.name.c_str()) != 0) {
      fail(f.name, "cannot rename into place", errno);
      return false;
    }
  committed_ = true;
  return true;
}

}  // namespace glean
