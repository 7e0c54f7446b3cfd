#pragma once
// The bytes of a display file, read in blocks of 256 KiB: memory stays small
// whatever the file's size, and any offset can be read again (the viewer goes
// back to the start of a page). Tests read from a string instead of a file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/unique_fd.h"

namespace glean {

class TextSource {
 public:
  // The file at `path`, or a source whose error() is the errno of the failed open.
  // A pipe, FIFO or other file that cannot seek is read as a stream: from its
  // start to its end, seeking only within the block held (seek() elsewhere
  // fails with ESPIPE).
  static TextSource open_file(const std::string& path);
  // The bytes of `text`, which must outlive the source.
  explicit TextSource(std::string_view text);

  // The bytes from the current offset: at least `want` of them unless the file
  // ends sooner (then all that is left). Empty at the end or after an error.
  std::string_view view(size_t want) {
    if (!memory_ && error_ == 0 && len_ - pos_ >= want) return {buffer_.data() + pos_, len_ - pos_};
    return view_slow(want);
  }
  // Whether view() holds everything up to the end of the file.
  bool final() const { return memory_ || eof_; }
  void advance(size_t n) { pos_ += n; }
  uint64_t offset() const { return base_ + pos_; }
  void seek(uint64_t offset);
  // 0, or the errno of a failed open or read.
  int error() const { return error_; }
  // False for a stream (see open_file()): it can be read once, front to end.
  bool seekable() const { return !stream_; }

 private:
  TextSource() = default;
  void fill(size_t want);
  std::string_view view_slow(size_t want);

  UniqueFd fd_;
  bool memory_ = false;
  bool stream_ = false;       // read(), not pread(): no seeking outside buffer_
  std::string_view text_;     // the memory source
  std::vector<char> buffer_;  // the file source's block
  uint64_t base_ = 0;         // file offset of buffer_[0]
  size_t pos_ = 0, len_ = 0;  // read position and bytes held in buffer_
  bool eof_ = false;
  int error_ = 0;
};

}  // namespace glean
