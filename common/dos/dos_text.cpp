#include "common/dos/dos_text.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>

#endif

namespace glean {
namespace {

constexpr char kEndOfFile = 0x1A;
constexpr size_t kChunk = 64;  // bytes per word of the line-end map

size_t words_for(size_t bytes) { return bytes / kChunk + 1; }

#if defined(__SSE2__)
// The maps of `words` chunks in one pass: bit i of a word of `ends` set where
// the byte is a LF, of `found` where one of kPairs pairs (first characters in
// `pairs[2j]`, second in `pairs[2j+1]`) starts. The chunks may be read whole
// and one byte beyond. The count of pairs is a constant here so the compiler
// keeps them all in registers. True when a chunk may hold an end-of-file byte
// or a NUL (the same pass looks for them, so that a block needs no other).
template <size_t kPairs>
bool map_chunks(const char* data, size_t words, const char* pairs, uint64_t* ends,
                uint64_t* found) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i eof = _mm_set1_epi8(kEndOfFile);
  const __m128i nul = _mm_setzero_si128();
  __m128i special = _mm_setzero_si128();
  __m128i a[kPairs + 1], b[kPairs + 1];
  for (size_t j = 0; j < kPairs; ++j) {
    a[j] = _mm_set1_epi8(pairs[2 * j]);
    b[j] = _mm_set1_epi8(pairs[2 * j + 1]);
  }
  for (size_t w = 0; w < words; ++w) {
    uint64_t end_bits = 0, pair_bits = 0;
    for (int k = 0; k < 4; ++k) {
      const char* p = data + w * kChunk + 16 * k;
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      special =
          _mm_or_si128(special, _mm_or_si128(_mm_cmpeq_epi8(here, eof), _mm_cmpeq_epi8(here, nul)));
      end_bits |=
          static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, lf))))
          << (16 * k);
      if constexpr (kPairs > 0) {
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        __m128i any = _mm_and_si128(_mm_cmpeq_epi8(here, a[0]), _mm_cmpeq_epi8(next, b[0]));
        for (size_t j = 1; j < kPairs; ++j)
          any = _mm_or_si128(any,
                             _mm_and_si128(_mm_cmpeq_epi8(here, a[j]), _mm_cmpeq_epi8(next, b[j])));
        pair_bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(any)))
                     << (16 * k);
      }
    }
    ends[w] = end_bits;
    found[w] = pair_bits;
  }
  return _mm_movemask_epi8(special) != 0;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GLEAN_MAP_AVX2 1
// The same maps 32 bytes at a time, for processors with AVX2 (most of those
// a board runs on today); chosen at run time.
template <size_t kPairs>
__attribute__((target("avx2"))) bool map_chunks_avx2(const char* data, size_t words,
                                                     const char* pairs, uint64_t* ends,
                                                     uint64_t* found) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i eof = _mm256_set1_epi8(kEndOfFile);
  const __m256i nul = _mm256_setzero_si256();
  __m256i special = _mm256_setzero_si256();
  __m256i a[kPairs + 1], b[kPairs + 1];
  for (size_t j = 0; j < kPairs; ++j) {
    a[j] = _mm256_set1_epi8(pairs[2 * j]);
    b[j] = _mm256_set1_epi8(pairs[2 * j + 1]);
  }
  for (size_t w = 0; w < words; ++w) {
    uint64_t end_bits = 0, pair_bits = 0;
    for (int k = 0; k < 2; ++k) {
      const char* p = data + w * kChunk + 32 * k;
      const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      special = _mm256_or_si256(
          special, _mm256_or_si256(_mm256_cmpeq_epi8(here, eof), _mm256_cmpeq_epi8(here, nul)));
      end_bits |= static_cast<uint64_t>(
                      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, lf))))
                  << (32 * k);
      if constexpr (kPairs > 0) {
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        __m256i any =
            _mm256_and_si256(_mm256_cmpeq_epi8(here, a[0]), _mm256_cmpeq_epi8(next, b[0]));
        for (size_t j = 1; j < kPairs; ++j)
          any = _mm256_or_si256(
              any, _mm256_and_si256(_mm256_cmpeq_epi8(here, a[j]), _mm256_cmpeq_epi8(next, b[j])));
        pair_bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(any)))
                     << (32 * k);
      }
    }
    ends[w] = end_bits;
    found[w] = pair_bits;
  }
  return _mm256_movemask_epi8(special) != 0;
}

bool has_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#endif

template <size_t... Ks>
bool map_chunks_by_count(size_t count, const char* data, size_t words, const char* pairs,
                         uint64_t* ends, uint64_t* found, std::index_sequence<Ks...>) {
  bool special = false;
#if defined(GLEAN_MAP_AVX2)
  if (has_avx2()) {
    ((count == Ks ? void(special = map_chunks_avx2<Ks>(data, words, pairs, ends, found)) : void()),
     ...);
    return special;
  }
#endif
  ((count == Ks ? void(special = map_chunks<Ks>(data, words, pairs, ends, found)) : void()), ...);
  return special;
}
#endif

}  // namespace

DosLineReader::DosLineReader(int fd, size_t block_size, StopTest stop)
    : fd_(fd),
      // Room for a whole block behind an unfinished line.
      capacity_(std::max(block_size, 4 * kMaxLine) + kMaxLine + 2),
      stop_(stop),
      // The maps read whole chunks (and one byte more): room for the last one
      // beyond the data.
      buffer_(new char[capacity_ + std::max(kReadablePastLine, kChunk + 1)]()),
      line_ends_(new uint64_t[words_for(capacity_)]()),
      pairs_at_(new uint64_t[words_for(capacity_)]()),
      begin_(buffer_.get()),
      end_(buffer_.get()) {}

// After a refill: the line ends of the whole buffer (the unfinished line kept
// from before and the new block). True when the data may hold an end-of-file
// byte or a NUL.
bool DosLineReader::map_line_ends() {
  const size_t size = end_ - buffer_.get();
  const size_t words = words_for(size);
  // The map reads the last chunk whole: the bytes past the data are made
  // blanks, so that they never look like an end-of-file byte or a NUL.
  std::memset(end_, ' ', kChunk + 1);
  bool special = true;
#if defined(__SSE2__)
  special =
      map_chunks_by_count(pairs_.size() / 2, buffer_.get(), words, pairs_.data(), line_ends_.get(),
                          pairs_at_.get(), std::make_index_sequence<kMaxPairs + 1>());
#else
  for (size_t w = 0; w < words; ++w) {
    uint64_t ends = 0, found = 0;
    for (size_t i = 0; i < kChunk; ++i) {
      const char* p = buffer_.get() + w * kChunk + i;
      ends |= static_cast<uint64_t>(*p == '\n') << i;
      for (size_t j = 0; j < pairs_.size(); j += 2)
        if (p[0] == pairs_[j] && p[1] == pairs_[j + 1]) found |= uint64_t{1} << i;
    }
    line_ends_[w] = ends;
    pairs_at_[w] = found;
  }
#endif
  // Bytes past the data are no line ends.
  line_ends_[size / kChunk] &= (uint64_t{1} << (size % kChunk)) - 1;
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
  const size_t first_word = start / kChunk, last_word = last / kChunk;
  const uint64_t head = ~uint64_t{0} << (start % kChunk);
  const uint64_t tail = ~uint64_t{0} >> (kChunk - 1 - last % kChunk);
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
  const size_t first_word = start / kChunk, last_word = last / kChunk;
  size_t count = 0;
  for (size_t w = first_word; w <= last_word; ++w) {
    uint64_t bits = pairs_at_[w];
    if (w == first_word) bits &= ~uint64_t{0} << (start % kChunk);
    if (w == last_word) bits &= ~uint64_t{0} >> (kChunk - 1 - last % kChunk);
    for (; bits; bits &= bits - 1) {
      if (count == max) return kManyPairs;
      offsets[count++] =
          static_cast<uint16_t>(w * kChunk + static_cast<size_t>(__builtin_ctzll(bits)) - start);
    }
  }
  return count;
}

namespace {

// The first set bit of `map` at or after `from` and below `limit`, or `limit`.
size_t next_bit(const uint64_t* map, size_t from, size_t limit) {
  size_t w = from / kChunk;
  uint64_t word = map[w] & (~uint64_t{0} << (from % kChunk));
  while (!word) {
    if ((w + 1) * kChunk >= limit) return limit;
    word = map[++w];
  }
  const size_t at = w * kChunk + static_cast<size_t>(__builtin_ctzll(word));
  return at < limit ? at : limit;
}

// The last set bit of `map` at or after `from` and below `before`, or `before`
// when there is none.
size_t last_bit(const uint64_t* map, size_t from, size_t before) {
  if (before <= from) return before;
  size_t w = (before - 1) / kChunk;
  uint64_t word = map[w] & (~uint64_t{0} >> (kChunk - 1 - (before - 1) % kChunk));
  const size_t first_word = from / kChunk;
  for (;;) {
    if (w == first_word) word &= ~uint64_t{0} << (from % kChunk);
    if (word) return w * kChunk + kChunk - 1 - static_cast<size_t>(__builtin_clzll(word));
    if (w == first_word) return before;
    word = map[--w];
  }
}

// The number of set bits of `map` in [from, to].
uint64_t bits_between(const uint64_t* map, size_t from, size_t to) {
  const size_t first_word = from / kChunk, last_word = to / kChunk;
  uint64_t count = 0;
  for (size_t w = first_word; w <= last_word; ++w) {
    uint64_t word = map[w];
    if (w == first_word) word &= ~uint64_t{0} << (from % kChunk);
    if (w == last_word) word &= ~uint64_t{0} >> (kChunk - 1 - to % kChunk);
    // Few bits are set (a few line ends): cleared one by one.
    for (; word; word &= word - 1) ++count;
  }
  return count;
}

}  // namespace

// Passes over the whole lines ahead that hold no watched pair and hands out
// the next one that does, all from the maps; false when it comes to a line
// that next() must cut up (too long for one piece, or not complete in the
// data read so far) before finding one. `passed` counts the lines passed over.
bool DosLineReader::next_pair_line(std::string_view& line, uint64_t& passed) {
  char* const buffer = buffer_.get();
  const size_t end = end_ - buffer;
  size_t at = begin_ - buffer;
  const size_t pair = next_bit(pairs_at_.get(), at, end);
  // The lines before the pair's, at once when they are short enough that
  // each is surely one piece: their line ends counted.
  if (const size_t lf = last_bit(line_ends_.get(), at, pair); lf != pair && lf - at < kMaxLine) {
    passed += bits_between(line_ends_.get(), at, lf);
    at = lf + 1;
  }
  for (;;) {
    const size_t reach = std::min(end, at + kMaxLine + 2);
    const size_t lf = next_bit(line_ends_.get(), at, reach);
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
  size_t w = start / kChunk;
  uint64_t word = line_ends_[w] & (~uint64_t{0} << (start % kChunk));
  for (;;) {
    if (word) {
      const size_t at = w * kChunk + static_cast<size_t>(__builtin_ctzll(word));
      return at < limit ? buffer_.get() + at : nullptr;
    }
    if ((w + 1) * kChunk >= limit) return nullptr;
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
  if (char* stop = static_cast<char*>(std::memchr(fresh, kEndOfFile, end_ - fresh))) {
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

DosLineWriter::DosLineWriter(UniqueFd fd, std::string name, size_t buffer_size)
    : fd_(std::move(fd)),
      name_(std::move(name)),
      buffer_(new char[buffer_size]),
      capacity_(buffer_size) {
  struct stat st;
  regular_ = fd_.is_open() && fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode);
  // An output that can block (a pipe, a FIFO) is written without blocking;
  // its waits are wait_writable()'s, which a stop can end.
  if (fd_.is_open() && !regular_) {
    const int flags = fcntl(fd_.get(), F_GETFL);
    if (flags >= 0) fcntl(fd_.get(), F_SETFL, flags | O_NONBLOCK);
  }
}

DosLineWriter::~DosLineWriter() { close(); }

size_t DosLineWriter::translate(std::string_view lines, char* out) const {
  char* o = out;
  const char* p = lines.data();
  const char* end = p + lines.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
    const char* stop = lf ? lf : end;
    std::memcpy(o, p, stop - p);
    o += stop - p;
    if (!lf) break;
    *o++ = '\r';
    *o++ = '\n';
    p = lf + 1;
  }
  return o - out;
}

// Waits until an output that can block takes data; false when the stop test
// says to end, now or during the wait. Signals are held back from the look at
// the stop test until ppoll() waits, so one that comes in between still ends
// the wait. A thread that takes no signals (a writer behind the run's thread)
// sees the stop test within kStopLookMs. A regular file never waits on a
// reader and is always written out.
bool DosLineWriter::wait_writable() {
  if (regular_) return true;
  constexpr long kStopLookMs = 20;
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  bool writable = false;
  for (;;) {
    if (stop_ && stop_()) break;
    pollfd p{fd_.get(), POLLOUT, 0};
    const timespec look{0, kStopLookMs * 1'000'000};
    const int ready = ppoll(&p, 1, &look, &before);
    // Ready, or an error that the write itself will report.
    if (ready > 0 || (ready < 0 && errno != EINTR)) {
      writable = true;
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return writable;
}

bool DosLineWriter::write_out(const char* data, size_t size) {
  const char* const start = data;
  const size_t total = size;
  while (size > 0) {
    if (!wait_writable()) {
      error_ = EINTR;
      break;
    }
    const ssize_t n = ::write(fd_.get(), data, size);
    // A signal, or an output full for now: wait_writable() waits on.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      break;
    }
    data += n;
    size -= n;
  }
  if (size == 0) {
    in_file_ += total;
    return true;
  }
  cut_torn_line(start, total - size);
  return false;
}

// The write stopped after `written` bytes of `data` (whole lines): the part of
// a line it wrote is cut off again, so the file ends with a whole line. Only
// when nothing was appended behind it since (another node's lines are never
// cut); a pipe cannot be cut.
void DosLineWriter::cut_torn_line(const char* data, size_t written) {
  const size_t last_end = std::string_view(data, written).rfind('\n');
  const size_t whole = last_end == std::string_view::npos ? 0 : last_end + 1;
  in_file_ += whole;
  const size_t torn = written - whole;
  if (torn == 0 || !regular_) return;
  const off_t end = lseek(fd_.get(), 0, SEEK_CUR);
  struct stat st;
  if (end >= static_cast<off_t>(torn) && fstat(fd_.get(), &st) == 0 && st.st_size == end)
    (void)ftruncate(fd_.get(), end - static_cast<off_t>(torn));
}

bool DosLineWriter::write(std::string_view lines) {
  if (error_ || !fd_.is_open()) return false;
  // Worst case: every byte a line end.
  const size_t worst = lines.size() * 2;
  if (used_ + worst > capacity_ && !flush()) return false;
  if (worst > capacity_) {
    std::string big(worst, '\0');
    big.resize(translate(lines, big.data()));
    accepted_ += big.size();
    return write_out(big.data(), big.size());
  }
  const size_t added = translate(lines, buffer_.get() + used_);
  used_ += added;
  accepted_ += added;
  if (!probed_) {
    probed_ = true;
    return flush();
  }
  return true;
}

bool DosLineWriter::write_line(std::string_view line) {
  if (char* room = line_room(line.size())) {
    std::memcpy(room, line.data(), line.size());
    return commit_line(line.size());
  }
  // The writer has failed, or the line is longer than the buffer: then it
  // goes to the kernel in a write of its own, after what is gathered.
  if (error_ || !fd_.is_open() || !flush()) return false;
  std::string big(line);
  big += "\r\n";
  accepted_ += big.size();
  return write_out(big.data(), big.size());
}

char* DosLineWriter::line_room(size_t max) {
  if (error_ || !fd_.is_open() || max + 2 > capacity_) return nullptr;
  if (used_ + max + 2 > capacity_ && !flush()) return nullptr;
  return buffer_.get() + used_;
}

bool DosLineWriter::commit_line(size_t size) {
  buffer_[used_ + size] = '\r';
  buffer_[used_ + size + 1] = '\n';
  used_ += size + 2;
  accepted_ += size + 2;
  if (!probed_) {
    probed_ = true;
    return flush();
  }
  return true;
}

bool DosLineWriter::flush() {
  if (error_) return false;
  if (used_ == 0) return true;
  const size_t size = used_;
  used_ = 0;
  return write_out(buffer_.get(), size);
}

bool DosLineWriter::close() {
  if (!fd_.is_open()) return !error_;
  flush();
  const int close_error = fd_.close();
  if (!error_) error_ = close_error;
  return !error_;
}

}  // namespace glean
