#pragma once
// DOS text files on a Linux host.
//
// DosLineReader reads a text file as a DOS program in text mode did with a
// 500-byte line buffer: a CR right before a LF is dropped, the byte 0x1A ends
// the file, and each line arrives with at most 499 characters, ending in "\n"
// when the whole line fitted (a longer line arrives as several pieces). It
// reads in large blocks, maps the line ends of each block in one pass, and
// hands out views into its buffer.
//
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

class DosLineReader {
 public:
  static constexpr size_t kMaxLine = 499;
  static constexpr size_t kDefaultBlock = 128 * 1024;
  // Bytes after the end of every line handed out that may be read (by vector
  // searches); they are never part of the line.
  static constexpr size_t kReadablePastLine = 64;

  // Asked when a read is interrupted by a signal: true ends the reading (see
  // interrupted()), false reads on.
  using StopTest = bool (*)();

  // Reads from `fd` (not owned). Without a stop test an interrupted read is
  // simply retried.
  explicit DosLineReader(int fd, size_t block_size = kDefaultBlock, StopTest stop = nullptr);

  // The next line; false at the end of the file or after a read error. The
  // view stays valid until the next call.
  bool next(std::string_view& line);
  // The errno of a read error, 0 when the file simply ended.
  int error() const { return error_; }
  // True when next() returned false because a read was interrupted and the
  // stop test said to end: the file has not ended.
  bool interrupted() const { return interrupted_; }
  // False when no NUL byte has been read so far (a caller may then skip
  // looking for one in each line).
  bool seen_nul() const { return seen_nul_; }
  // True when the file ended at an end-of-file byte and every byte before it
  // has been handed out: a last line without its line end then is whole (the
  // file says it ends there), not one the writer is still writing.
  bool ended_at_end_of_file_byte() const { return eof_byte_ && begin_ == end_; }
  // Bytes of the file consumed by the lines handed out so far (a dropped CR
  // and the LF counted), from where reading began: the file position of the
  // next line, relative to the start.
  uint64_t consumed() const { return passed_ + static_cast<uint64_t>(begin_ - buffer_.get()); }

  // Pairs of neighbouring characters to watch for, given one after the other
  // ("lyDa" watches "ly" and "Da"; at most kMaxPairs). Each block is searched
  // for them in the same pass that finds its line ends, so a caller can pass
  // over most lines without looking at them. A pair that starts with a CR or
  // a LF is not watched (it would start at a line's end).
  static constexpr size_t kMaxPairs = 8;
  void watch_pairs(std::string_view pairs);
  // Whether one of the watched pairs starts inside `line`, a view handed out
  // by the last call of next(). Always true when no pairs are watched.
  bool has_pair(std::string_view line) const;
  // Where watched pairs start in `line` (a view handed out by the last call
  // of next() or next_watched()): their offsets into the line, in order, up to `max` of them.
  // Their count, or kManyPairs when there are more than `max`.
  static constexpr size_t kManyPairs = SIZE_MAX;
  size_t pair_starts(std::string_view line, uint16_t* offsets, size_t max) const;
  // The next line that holds a watched pair (as has_pair() tells), passing
  // over the others; `passed` is set to the number of lines (pieces, as next()
  // would have handed them out) passed over, also when the file ends (false).
  // Lines without a pair are counted from the line-end map without being
  // handed out one by one.
  bool next_watched(std::string_view& line, uint64_t& passed);

 private:
  bool refill();
  bool read_block();
  bool map_line_ends();
  bool look_for_special(char* fresh);
  char* find_line_end(char* from, size_t reach) const;
  bool next_pair_line(std::string_view& line, uint64_t& passed);

  int fd_;
  size_t capacity_;
  StopTest stop_;
  std::unique_ptr<char[]> buffer_;
  std::unique_ptr<uint64_t[]> line_ends_;  // bit i: buffer_[i] is a LF
  std::unique_ptr<uint64_t[]> pairs_at_;   // bit i: a watched pair starts at buffer_[i]
  std::string pairs_;
  char* begin_;
  char* end_;
  uint64_t passed_ = 0;  // bytes of the file before buffer_[0]
  bool eof_ = false;
  bool seen_nul_ = false;
  bool eof_byte_ = false;  // the data ends at an end-of-file byte
  bool interrupted_ = false;
  int error_ = 0;
};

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
