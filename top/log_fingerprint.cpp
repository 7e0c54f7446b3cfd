/*
 * Takes marks of a log at a read offset and later compares them with an open file. Marks and
 * comparisons go through the same range hash, which reads by position and leaves the descriptor's
 * own offset alone.
 */
#include "top/log_fingerprint.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace glean {

std::optional<uint64_t> hash_file_range(int fd, uint64_t from, uint64_t size) {
  uint64_t hash = 0xcbf29ce484222325ull;
  char buffer[4096];
  while (size > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, sizeof buffer));
    const ssize_t n = ::pread(fd, buffer, want, static_cast<off_t>(from));
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 bytes is the end of the file: a short range yields nothing, not the hash of a
    // part.
    if (n <= 0) return std::nullopt;
    for (ssize_t i = 0; i < n; ++i) {
      hash ^= static_cast<unsigned char>(buffer[i]);
      hash *= 0x100000001b3ull;
    }
    from += static_cast<uint64_t>(n);
    size -= static_cast<uint64_t>(n);
  }
  return hash;
}

std::optional<LogMark> mark_log(int fd, uint64_t offset) {
  LogMark mark;
  mark.offset = offset;
  mark.head_size = std::min(kHeadBytes, offset);
  mark.tail_size = std::min(kTailBytes, offset);
  const auto head = hash_file_range(fd, 0, mark.head_size);
  // At offset 10000 the tail is bytes 5904 to 9999; at offset 1000 head and tail both cover bytes
  // 0 to 999.
  const auto tail = hash_file_range(fd, offset - mark.tail_size, mark.tail_size);
  const auto lead = hash_file_range(fd, 0, mark.lead_size());
  if (!head || !tail || !lead) return std::nullopt;
  mark.head_hash = *head;
  mark.tail_hash = *tail;
  mark.lead_hash = *lead;
  return mark;
}

bool begins_as(int fd, const LogMark& mark, std::optional<uint64_t> head) {
  if (mark.head_size == 0) return false;  // nothing read: no beginning to know
  // The ready hash covers kHeadBytes, so it can stand only for a mark with a full head.
  if (mark.head_size == kHeadBytes && head) return *head == mark.head_hash;
  const auto own = hash_file_range(fd, 0, mark.head_size);
  if (own) return *own == mark.head_hash;
  // Reached when the file is shorter than the marked head or unreadable.
  if (!mark.lead_hash) return false;
  const auto lead = hash_file_range(fd, 0, mark.lead_size());
  return lead && *lead == *mark.lead_hash;
}

bool log_matches(int fd, const LogMark& mark) {
  const auto head = hash_file_range(fd, 0, mark.head_size);
  if (!head || *head != mark.head_hash) return false;
  const auto tail = hash_file_range(fd, mark.offset - mark.tail_size, mark.tail_size);
  return tail && *tail == mark.tail_hash;
}

}  // namespace glean
