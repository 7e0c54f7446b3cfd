#pragma once
// DosLineWriter writes text lines with CR LF line ends. It buffers whole lines
// only and hands the kernel complete lines in every write, so several
// processes appending to one file (opened O_APPEND) never tear or interleave a
// line. A write that fails part way (a full disk, a file-size limit) leaves
// no half line behind in a regular file: what it wrote of its last line is
// cut off again, so the file holds whole lines only and the next run
// appends cleanly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/dos/unique_fd.h"

namespace glean {

class DosLineWriter {
 public:
  static constexpr size_t kDefaultBuffer = 256 * 1024;

  DosLineWriter() = default;
  // Takes `fd`; `name` names the file in messages. The first write goes to the
  // kernel at once, so a file that takes no data is found out on its first
  // line; later lines are gathered up to `buffer_size` bytes.
  DosLineWriter(UniqueFd fd, std::string name, size_t buffer_size = kDefaultBuffer);
  DosLineWriter(DosLineWriter&&) noexcept = default;
  DosLineWriter& operator=(DosLineWriter&&) noexcept = default;
  // Flushes and closes; errors are lost here (call close() to see them).
  ~DosLineWriter();

  bool is_open() const { return fd_.is_open(); }
  const std::string& name() const { return name_; }

  // Appends whole lines ("\n" ends each and becomes CR LF). False when the
  // writer has failed, now or before (a failed writer takes nothing more), or
  // has no file.
  bool write(std::string_view lines);
  // One line given without its line end, which must not hold a LF (a line
  // made of values from a DOS text line, say): written with CR LF, without
  // looking for line ends inside it. False as for write().
  bool write_line(std::string_view line);
  // A line made in place: room for `max` bytes in the writer's buffer, into
  // which the caller writes the line (without its line end; it may write
  // scratch bytes beyond it, up to `max`), then commit_line() takes its first
  // `size` bytes as one line, as write_line() would have. nullptr when the
  // writer has failed or has no file, or the line would not fit a buffer
  // (write_line() takes it then). Saves the copy of every line formatted
  // beforehand on the hot path.
  char* line_room(size_t max);
  bool commit_line(size_t size);
  // Hands every gathered line to the kernel.
  bool flush();
  // A test for the program's end (a signal is pending). Once it says so, the
  // writer no longer waits on an output that can block (a pipe or FIFO
  // without a reader): a wait in progress ends, no new one begins, and the
  // writer fails with EINTR. A regular file is always written out.
  void stop_when(bool (*stop)()) { stop_ = stop; }
  // Flushes and closes; false when any write, the flush or the close failed.
  bool close();

  bool failed() const { return error_ != 0; }
  // The errno of the first failure, 0 when none.
  int error() const { return error_; }

  // Bytes of whole lines taken by write() and write_line() so far, and bytes
  // of whole lines that are surely in the file (handed to the kernel and
  // kept). The lines between the two are gathered, or were lost when the
  // writer failed.
  uint64_t accepted() const { return accepted_; }
  uint64_t in_file() const { return in_file_; }

 private:
  bool write_out(const char* data, size_t size);
  bool wait_writable();
  void cut_torn_line(const char* data, size_t written);
  size_t translate(std::string_view lines, char* out) const;

  UniqueFd fd_;
  bool regular_ = false;  // a regular file: writes never wait on a reader
  bool (*stop_)() = nullptr;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  size_t used_ = 0;
  bool probed_ = false;
  int error_ = 0;
  uint64_t accepted_ = 0;
  uint64_t in_file_ = 0;
};

}  // namespace glean
