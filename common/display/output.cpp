#include "common/display/output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/process/signals.h"

namespace glean {
namespace {

constexpr size_t kBufferSize = 256 * 1024;

}  // namespace

Output::Output(int fd) : fd_(fd), buffer_(kBufferSize) {}

bool Output::flush() {
  size_t done = 0;
  while (done < used_ && error_ == 0) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
    // A write a signal cut short is tried again, unless the signal is one
    // that ends the program: an output that blocks (a pipe nobody reads) must
    // not keep it from ending.
    if (n < 0 && errno == EINTR && !signal_pending()) continue;
    if (n < 0) error_ = errno;
    if (n <= 0 && error_ == 0) error_ = EIO;
    if (n > 0) done += static_cast<size_t>(n);
  }
  used_ = 0;
  return error_ == 0;
}

void Output::write_long(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == buffer_.size()) flush();
    const size_t n = std::min(bytes.size(), buffer_.size() - used_);
    std::copy_n(bytes.begin(), n, buffer_.begin() + used_);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

}  // namespace glean
