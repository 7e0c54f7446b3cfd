#pragma once
// A small tmpfs mounted on a directory for a test's life: a disk that fills,
// or one that is read only. Mounting needs the right to (root, or
// CAP_SYS_ADMIN); without it mounted() is false and why_not() says why.
#include <errno.h>
#include <sys/mount.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace glean {

class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& dir, const std::string& size) : dir_(dir) {
    std::filesystem::create_directories(dir_);
    const std::string options = "size=" + size + ",mode=0777";
    if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0)
      mounted_ = true;
    else
      error_ = errno;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  std::string why_not() const {
    return "cannot mount a tmpfs here: " + std::string(std::strerror(error_));
  }
  bool grow(const std::string& size) {
    const std::string options = "size=" + size;
    return mount("tmpfs", dir_.c_str(), nullptr, MS_REMOUNT, options.c_str()) == 0;
  }
  // What is on it stays readable; nothing can be written or created, not even
  // with the rights that ignore file modes.
  bool make_read_only() {
    return mount("tmpfs", dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  int error_ = 0;
};

}  // namespace glean
