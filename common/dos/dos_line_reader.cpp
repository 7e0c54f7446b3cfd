#include "common/dos/dos_line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace glean {

DosLineReader::DosLineReader(int fd, size_t block_size, StopTest stop)
    : fd_(fd),
      // Room for a whole block behind an unfinished line.
      capacity_(std::max(block_size, 4 * kMaxLine) + kMaxLine + 2),
      stop_(stop),
      // The maps read whole chunks (and one byte more): room for the last one
      // beyond the data.
      buffer_(new char[capacity_ + std::max(kReadablePastLine, line_map::kChunk + 1)]()),
      line_ends_(new uint64_t[line_map::words_for(capacity_)]()),
      pairs_at_(new uint64_t[line_map::words_for(capacity_)]()),
      begin_(buffer_.get()),
      end_(buffer_.get()) {}

// After a refill: the line ends of the whole buffer (the unfinished line kept
// from before and the new block). True when the data may hold an end-of-file
// byte or a NUL.
bool DosLineReader::map_line_ends() {
  const size_t size = end_ - buffer_.get();
  const size_t words = line_map::words_for(size);
  // The map reads the last chunk whole: the bytes past the data are made
  // blanks, so that they never look like an end-of-file byte or a NUL.
  std::memset(end_, ' ', line_map::kChunk + 1);
  const bool special =
      line_map::map(buffer_.get(), words, pairs_, line_ends_.get(), pairs_at_.get());
  // Bytes past the data are no line ends.
  line_ends_[size / line_map::kChunk] &= (uint64_t{1} << (size % line_map::kChunk)) - 1;
  return special;
}

void DosLineReader::watch_pairs(std::string_view pairs) {
  pairs_.clear();
  for (size_t j = 0; j + 1 < pairs.size() && pairs_.size() < 2 * kMaxPairs; j += 2)
    if (pairs[j] != '\r' && pairs[j] != '\n') pairs_.append(pairs.substr(j, 2));
  if (end_ > buffer_.get()) map_line_ends();
}

bool DosLineReader::has_pair(std::string_view line) const {
  if (pairs_.empty()) return true;
  if (line.empty()) return false;
  const size_t start = line.data() - buffer_.get();
  const size_t last = start + line.size() - 1;
  const size_t first_word = start / line_map::kChunk, last_word = last / line_map::kChunk;
  const uint64_t head = ~uint64_t{0} << (start % line_map::kChunk);
  const uint64_t tail = ~uint64_t{0} >> (line_map::kChunk - 1 - last % line_map::kChunk);
  if (first_word == last_word) return pairs_at_[first_word] & head & tail;
  if (pairs_at_[first_word] & head) return true;
  for (size_t w = first_word + 1; w < last_word; ++w)
    if (pairs_at_[w]) return true;
  return pairs_at_[last_word] & tail;
}

size_t DosLineReader::pair_starts(std::string_view line, uint16_t* offsets, size_t max) const {
  if (line.empty()) return 0;
  const size_t start = line.data() - buffer_.get();
  const size_t last = start + line.size() - 1;
  const size_t first_word = start / line_map::kChunk, last_word = last / line_map::kChunk;
  size_t count = 0;
  for (size_t w = first_word; w <= last_word; ++w) {
    uint64_t bits = pairs_at_[w];
    if (w == first_word) bits &= ~uint64_t{0} << (start % line_map::kChunk);
    if (w == last_word) bits &= ~uint64_t{0} >> (line_map::kChunk - 1 - last % line_map::kChunk);
    for (; bits; bits &= bits - 1) {
      if (count == max) return kManyPairs;
      offsets[count++] = static_cast<uint16_t>(w * line_map::kChunk +
                                               static_cast<size_t>(__builtin_ctzll(bits)) - start);
    }
  }
  return count;
}

// Passes over the whole lines ahead that hold no watched pair and hands out
// the next one that does, all from the maps; false when it comes to a line
// that next() must cut up (too long for one piece, or not complete in the
// data read so far) before finding one. `passed` counts the lines passed over.
bool DosLineReader::next_pair_line(std::string_view& line, uint64_t& passed) {
  char* const buffer = buffer_.get();
  const size_t end = end_ - buffer;
  size_t at = begin_ - buffer;
  const size_t pair = line_map::next_bit(pairs_at_.get(), at, end);
  // The lines before the pair's, at once when they are short enough that
  // each is surely one piece: their line ends counted.
  if (const size_t lf = line_map::last_bit(line_ends_.get(), at, pair);
      lf != pair && lf - at < kMaxLine) {
    passed += line_map::bits_between(line_ends_.get(), at, lf);
    at = lf + 1;
  }
  for (;;) {
    const size_t reach = std::min(end, at + kMaxLine + 2);
    const size_t lf = line_map::next_bit(line_ends_.get(), at, reach);
    if (lf == reach) break;
    const size_t content = lf - at;
    // Only a line near the limit needs its bytes looked at to know whether it
    // is one piece; no watched pair starts at a CR or LF.
    if (content + 1 > kMaxLine && content - (buffer[lf - 1] == '\r') + 1 > kMaxLine) break;
    if (pair > lf) {
      ++passed;
      at = lf + 1;
      continue;
    }
    const bool cr = content > 0 && buffer[lf - 1] == '\r';
    const size_t size = content - cr + 1;
    // CR LF becomes LF: the LF moves onto the CR, in place.
    if (cr) buffer[lf - 1] = '\n';
    line = std::string_view(buffer + at, size);
    begin_ = buffer + lf + 1;
    return true;
  }
  begin_ = buffer + at;
  return false;
}

bool DosLineReader::next_watched(std::string_view& line, uint64_t& passed) {
  passed = 0;
  for (;;) {
    if (!pairs_.empty() && next_pair_line(line, passed)) return true;
    if (!next(line)) return false;
    if (has_pair(line)) return true;
    ++passed;
  }
}

// The first LF in [from, from + reach), or nullptr.
char* DosLineReader::find_line_end(char* from, size_t reach) const {
  const size_t start = from - buffer_.get();
  const size_t limit = start + reach;
  size_t w = start / line_map::kChunk;
  uint64_t word = line_ends_[w] & (~uint64_t{0} << (start % line_map::kChunk));
  for (;;) {
    if (word) {
      const size_t at = w * line_map::kChunk + static_cast<size_t>(__builtin_ctzll(word));
      return at < limit ? buffer_.get() + at : nullptr;
    }
    if ((w + 1) * line_map::kChunk >= limit) return nullptr;
    word = line_ends_[++w];
  }
}

bool DosLineReader::refill() {
  const size_t kept = end_ - begin_;
  if (kept && begin_ != buffer_.get()) std::memmove(buffer_.get(), begin_, kept);
  passed_ += begin_ - buffer_.get();
  begin_ = buffer_.get();
  end_ = begin_ + kept;
  char* const fresh = end_;
  const bool more = read_block();
  // The kept line moved, and a block may have come; an end-of-file byte in it
  // ends the data there, which then needs mapping again.
  if (map_line_ends() && look_for_special(fresh)) map_line_ends();
  return more;
}

// The bytes read from `fresh` on: the data ends at an end-of-file byte, and a
// NUL is noted. True when the data was cut.
bool DosLineReader::look_for_special(char* fresh) {
  bool cut = false;
  if (char* stop = static_cast<char*>(std::memchr(fresh, kDosEndOfFile, end_ - fresh))) {
    end_ = stop;
    eof_ = true;
    eof_byte_ = true;
    cut = true;
  }
  if (!seen_nul_ && std::memchr(fresh, '\0', end_ - fresh)) seen_nul_ = true;
  return cut;
}

bool DosLineReader::read_block() {
  for (;;) {
    const ssize_t n = ::read(fd_, end_, capacity_ - (end_ - buffer_.get()));
    if (n < 0 && errno == EINTR) {
      // A signal for the program to end: a read of a stalled log (a pipe)
      // would otherwise wait on and the signal go unseen.
      if (stop_ && stop_()) {
        interrupted_ = true;
        return false;
      }
      continue;
    }
    if (n <= 0) {
      if (n < 0) error_ = errno;
      eof_ = true;
      return false;
    }
    end_ += n;
    return true;
  }
}

bool DosLineReader::next(std::string_view& line) {
  for (;;) {
    const size_t avail = end_ - begin_;
    // A piece of at most 499 characters, plus a CR that may go before its LF.
    const size_t reach = std::min(avail, kMaxLine + 2);
    if (char* lf = reach ? find_line_end(begin_, reach) : nullptr) {
      const size_t content = lf - begin_;
      const bool cr = content > 0 && lf[-1] == '\r';
      if (content - cr + 1 <= kMaxLine) {
        // CR LF becomes LF: the LF moves onto the CR, in place.
        if (cr) lf[-1] = '\n';
        line = std::string_view(begin_, content - cr + 1);
        begin_ = lf + 1;
        return true;
      }
      line = std::string_view(begin_, kMaxLine);
      begin_ += kMaxLine;
      return true;
    }
    if (avail >= kMaxLine + 2 || (eof_ && avail > 0)) {
      const size_t n = std::min(avail, kMaxLine);
      line = std::string_view(begin_, n);
      begin_ += n;
      return true;
    }
    if (eof_ || !refill()) {
      if (interrupted_) return false;
      if (end_ > begin_) continue;  // the last line, without a line end
      return false;
    }
  }
}

}  // namespace glean
