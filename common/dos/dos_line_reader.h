#pragma once
// DosLineReader reads a text file as a DOS program in text mode did with a
// 500-byte line buffer: a CR right before a LF is dropped, the byte 0x1A ends
// the file, and each line arrives with at most 499 characters, ending in "\n"
// when the whole line fitted (a longer line arrives as several pieces). It
// reads in large blocks, maps the line ends of each block in one pass, and
// hands out views into its buffer.
//
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/dos/dos_format.h"
#include "common/dos/line_map.h"

namespace glean {

class DosLineReader {
 public:
  static constexpr size_t kMaxLine = kDosMaxLine;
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
  static constexpr size_t kMaxPairs = line_map::kMaxPairs;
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

}  // namespace glean
