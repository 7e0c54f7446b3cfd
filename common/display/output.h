#pragma once
// Buffered output to a file descriptor (standard output or a temporary file):
// whole blocks go to the kernel, and the first failed write is remembered so
// the program can say why its output is incomplete. A write blocked when a
// signal that ends the program arrives fails with EINTR (signals.h).
#include <algorithm>
#include <string_view>
#include <vector>

namespace glean {

class Output {
 public:
  explicit Output(int fd);
  ~Output() { flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::string_view bytes) {
    if (bytes.size() > buffer_.size() - used_) return write_long(bytes);
    std::copy(bytes.begin(), bytes.end(), buffer_.begin() + used_);
    used_ += bytes.size();
  }
  void put(char c) {
    if (used_ == buffer_.size()) flush();
    buffer_[used_++] = c;
  }
  // Writes what is buffered; false (with error()) when a write failed.
  bool flush();
  // 0, or the errno of the first failed write.
  int error() const { return error_; }

 private:
  void write_long(std::string_view bytes);

  int fd_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  int error_ = 0;
};

}  // namespace glean
