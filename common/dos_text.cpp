#include "common/dos_text.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glean {
namespace {

constexpr char kEndOfFile = 0x1A;
constexpr size_t kChunk = 64;  // bytes per word of the line-end map

size_t words_for(size_t bytes) { return bytes / kChunk + 1; }

// Bit i set where chunk[i] is a LF; the chunk may be read whole.
uint64_t line_end_bits(const char* chunk) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + 16 * k));
    bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))))
            << (16 * k);
  }
  return bits;
#else
  uint64_t bits = 0;
  for (size_t i = 0; i < kChunk; ++i) bits |= static_cast<uint64_t>(chunk[i] == '\n') << i;
  return bits;
#endif
}

}  // namespace

DosLineReader::DosLineReader(int fd, size_t block_size)
    : fd_(fd),
      // Room for a whole block behind an unfinished line.
      capacity_(std::max(block_size, 4 * kMaxLine) + kMaxLine + 2),
      // The map reads whole chunks: room for the last one beyond the data.
      buffer_(new char[capacity_ + std::max(kReadablePastLine, kChunk)]()),
      line_ends_(new uint64_t[words_for(capacity_)]()),
      begin_(buffer_.get()),
      end_(buffer_.get()) {}

// After a refill: the line ends of the whole buffer (the unfinished line kept
// from before and the new block).
void DosLineReader::map_line_ends() {
  const size_t size = end_ - buffer_.get();
  const size_t words = words_for(size);
  for (size_t w = 0; w < words; ++w) line_ends_[w] = line_end_bits(buffer_.get() + w * kChunk);
  // Bytes past the data are no line ends.
  line_ends_[size / kChunk] &= (uint64_t{1} << (size % kChunk)) - 1;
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
  begin_ = buffer_.get();
  end_ = begin_ + kept;
  const bool more = read_block();
  map_line_ends();  // the kept line moved, and a block may have come
  return more;
}

bool DosLineReader::read_block() {
  for (;;) {
    const ssize_t n = ::read(fd_, end_, capacity_ - (end_ - buffer_.get()));
    if (n < 0 && errno == EINTR) continue;  // a signal: the caller polls for it between lines
    if (n <= 0) {
      if (n < 0) error_ = errno;
      eof_ = true;
      return false;
    }
    char* fresh = end_;
    end_ += n;
    if (char* stop = static_cast<char*>(std::memchr(fresh, kEndOfFile, n))) {
      end_ = stop;
      eof_ = true;
    }
    if (!seen_nul_ && std::memchr(fresh, '\0', end_ - fresh)) seen_nul_ = true;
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
      if (end_ > begin_) continue;  // the last line, without a line end
      return false;
    }
  }
}

DosLineWriter::DosLineWriter(UniqueFd fd, std::string name, size_t buffer_size)
    : fd_(std::move(fd)),
      name_(std::move(name)),
      buffer_(new char[buffer_size]),
      capacity_(buffer_size) {}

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

bool DosLineWriter::write_out(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_.get(), data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

bool DosLineWriter::write(std::string_view lines) {
  if (error_ || !fd_.is_open()) return false;
  // Worst case: every byte a line end.
  const size_t worst = lines.size() * 2;
  if (used_ + worst > capacity_ && !flush()) return false;
  if (worst > capacity_) {
    std::string big(worst, '\0');
    big.resize(translate(lines, big.data()));
    return write_out(big.data(), big.size());
  }
  used_ += translate(lines, buffer_.get() + used_);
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
