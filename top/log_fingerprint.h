#pragma once
// How a log is known again: the hash of its first bytes and the hash of the
// bytes just before the point an import read up to. A log that was rotated,
// replaced, truncated or restarted differs in one of them (its name, size or
// inode alone say nothing: a new log may have all three of the old one), and
// a log that only grew keeps both.
#include <cstdint>
#include <optional>

namespace glean {

constexpr uint64_t kHeadBytes = 4096;  // hashed from the start of a log
constexpr uint64_t kTailBytes = 4096;  // hashed before the resume point
// Hashed from the start too, so that a copy of a log's first few calls,
// shorter than its head, is still known to begin as it does.
constexpr uint64_t kLeadBytes = 256;

struct LogMark {
  uint64_t offset = 0;     // bytes read up to: whole lines only
  uint64_t head_size = 0;  // min(kHeadBytes, offset)
  uint64_t head_hash = 0;
  uint64_t tail_size = 0;  // min(kTailBytes, offset)
  uint64_t tail_hash = 0;
  std::optional<uint64_t> lead_hash;  // of min(kLeadBytes, offset); none in marks of old stores
  uint64_t lead_size() const { return head_size < kLeadBytes ? head_size : kLeadBytes; }
};

// FNV-1a (64 bits) of `size` bytes of `fd` from `from`; nothing when the file
// has fewer bytes there or cannot be read.
std::optional<uint64_t> hash_file_range(int fd, uint64_t from, uint64_t size);

// The mark of `fd` read up to `offset`.
std::optional<LogMark> mark_log(int fd, uint64_t offset);

// Whether `fd` still holds the bytes that `mark` was taken of.
bool log_matches(int fd, const LogMark& mark);

// Whether `fd` begins as the log that `mark` was taken of: its head, or
// for a file shorter than that head its lead. `head` is the hash of the
// first kHeadBytes of `fd` (nothing when it is shorter), taken once for
// many marks.
bool begins_as(int fd, const LogMark& mark, std::optional<uint64_t> head);

}  // namespace glean
