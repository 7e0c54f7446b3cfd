#pragma once
// Case-sensitive search for fixed texts in log lines. Each text is a Needle
// whose two rarest characters are chosen at compile time; a search compares
// those two characters at 16 positions at once (SSE2) and checks the whole
// text only where both match, so a line costs a few vector steps. A scalar
// search (Horspool) takes the positions too near the line's end for a vector
// step, unless the line is a PaddedLine (padded_line.h).
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/log_rules/padded_line.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glean {

class Needle {
 public:
  consteval Needle(const char* text) : text_(text) {
    const size_t m = text_.size();
    skip_.fill(static_cast<unsigned char>(m));
    for (size_t j = 0; j + 1 < m; ++j) skip_[static_cast<unsigned char>(text_[j])] = m - 1 - j;
    // The two rarest characters (by a rough frequency in log text) as anchors.
    size_t best = 0;
    for (size_t j = 1; j < m; ++j)
      if (frequency(text_[j]) < frequency(text_[best])) best = j;
    size_t second = best;
    for (size_t j = 0; j < m; ++j)
      if (j != best && (second == best || frequency(text_[j]) < frequency(text_[second])))
        second = j;
    // The rarest pair of neighbours (by the product of their frequencies).
    pair_ = 0;
    for (size_t j = 1; j + 1 < m; ++j)
      if (frequency(text_[j]) * frequency(text_[j + 1]) <
          frequency(text_[pair_]) * frequency(text_[pair_ + 1]))
        pair_ = j;
    anchor_a_ = best < second ? best : second;
    anchor_b_ = best < second ? second : best;
  }
  // As above, with the pair of neighbours chosen by the caller (at
  // `pair_at`): the rough frequencies can pick a pair that log lines of no
  // interest hold often.
  consteval Needle(const char* text, size_t pair_at) : Needle(text) {
    if (pair_at + 1 >= text_.size()) throw "the pair must lie inside the text";
    pair_ = pair_at;
  }

  constexpr std::string_view text() const { return text_; }
  constexpr size_t size() const { return text_.size(); }

  // The first occurrence at or after `from`, or npos.
  size_t find(std::string_view line, size_t from = 0) const {
    const size_t m = text_.size();
    const size_t n = line.size();
    if (from > n || m > n - from) return std::string_view::npos;
#if defined(__SSE2__)
    // Vector steps while both loads stay inside the line, the rest one by one.
    const char* h = line.data();
    const size_t last = n - m;
    size_t i = from;
    const __m128i first = _mm_set1_epi8(text_[anchor_a_]);
    const __m128i second = _mm_set1_epi8(text_[anchor_b_]);
    for (; i + anchor_b_ + 16 <= n; i += 16) {
      unsigned mask = block_mask(h + i, first, second);
      if (last - i < 15) mask &= (2u << (last - i)) - 1;
      for (; mask; mask &= mask - 1) {
        const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
        if (std::memcmp(h + at, text_.data(), m) == 0) return at;
      }
      if (last - i < 16) return std::string_view::npos;
    }
    return find_scalar(h, n, i);
#else
    return find_scalar(line.data(), n, from);
#endif
  }

  bool in(std::string_view line) const { return find(line) != std::string_view::npos; }

  // As find(), for a line that may be read up to 16 bytes beyond its end
  // (those bytes are never taken for a match).
  size_t find(PaddedLine padded) const {
    const std::string_view line = padded.text();
#if defined(__SSE2__)
    const size_t m = text_.size();
    const size_t n = line.size();
    if (m > n) return std::string_view::npos;
    const char* h = line.data();
    const size_t last = n - m;  // the last position where the text fits
    const __m128i first = _mm_set1_epi8(text_[anchor_a_]);
    const __m128i second = _mm_set1_epi8(text_[anchor_b_]);
    for (size_t i = 0; i <= last; i += 16) {
      unsigned mask = block_mask(h + i, first, second);
      if (last - i < 15) mask &= (2u << (last - i)) - 1;
      while (mask) {
        const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
        if (std::memcmp(h + at, text_.data(), m) == 0) return at;
        mask &= mask - 1;
      }
    }
    return std::string_view::npos;
#else
    return find(line);
#endif
  }

  bool in(PaddedLine line) const { return find(line) != std::string_view::npos; }

  // The position of the rarest pair of neighbouring characters (texts of two
  // characters or more).
  constexpr size_t pair() const { return pair_; }

 private:
  static constexpr int frequency(char c) {
    constexpr std::string_view kLetters = "etaoinshrdlcumwfgypbvkxjqz";
    if (c == ' ') return 100;
    if (c >= '0' && c <= '9') return 40;
    if (c == ':') return 30;
    for (size_t i = 0; i < kLetters.size(); ++i)
      if (kLetters[i] == c) return 60 - static_cast<int>(2 * i);
    if (c >= 'A' && c <= 'Z') return 4;
    return 3;
  }

#if defined(__SSE2__)
  // Bit j: both anchors match for the text starting at p + j.
  unsigned block_mask(const char* p, __m128i first, __m128i second) const {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + anchor_a_));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + anchor_b_));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
  }
#endif

  size_t find_scalar(const char* h, size_t n, size_t from) const {
    const size_t m = text_.size();
    const char first = text_[0];
    const char last = text_[m - 1];
    for (size_t i = from; i + m <= n;) {
      const char c = h[i + m - 1];
      if (c == last && h[i] == first && std::memcmp(h + i, text_.data(), m) == 0) return i;
      i += skip_[static_cast<unsigned char>(c)];
    }
    return std::string_view::npos;
  }

  std::string_view text_;
  std::array<unsigned char, 256> skip_{};
  size_t pair_ = 0;
  size_t anchor_a_ = 0;
  size_t anchor_b_ = 0;
};

// The first `c` in `padded`, or npos (it reads up to 16 bytes of the room).
inline size_t find_char(PaddedLine padded, char c) {
  const std::string_view line = padded.text();
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  const char* h = line.data();
  const size_t n = line.size();
  for (size_t i = 0; i < n; i += 16) {
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i)), wanted)));
    if (n - i < 16) mask &= (1u << (n - i)) - 1;
    if (mask) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
  return std::string_view::npos;
#else
  return line.find(c);
#endif
}

// Which of the needles Ns occur in `line`: bit k is set when the k-th does.
// One pass over the line for all of them: each 16-byte block is loaded once,
// and once more shifted by one byte, and compared with the rarest pair of
// neighbouring characters of every needle; a needle is checked in full only
// where its pair stands, which in a line of no interest is almost never. The
// line may be read kScanPadding bytes beyond its end.
constexpr size_t kScanPadding = 17;
static_assert(PaddedLine::kRoom >= kScanPadding);

namespace search_detail {

#if defined(__SSE2__)
template <const Needle& N>
inline __m128i hits(__m128i block, __m128i next) {
  static_assert(N.size() >= 2);
  return _mm_and_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(N.text()[N.pair()])),
                       _mm_cmpeq_epi8(next, _mm_set1_epi8(N.text()[N.pair() + 1])));
}

// The needle at every position of `mask` (bits: where its pair starts in the
// block at i).
template <const Needle& N>
inline void check(const char* h, size_t n, size_t i, unsigned mask, unsigned bit, unsigned& found) {
  constexpr size_t m = N.size();
  constexpr size_t r = N.pair();
  if (found & bit) return;
  for (; mask; mask &= mask - 1) {
    const size_t pos = i + static_cast<size_t>(__builtin_ctz(mask));
    if (pos < r || pos - r + m > n) continue;
    if (std::memcmp(h + pos - r, N.text().data(), m) == 0) {
      found |= bit;
      return;
    }
  }
}
#endif

}  // namespace search_detail

template <const Needle&... Ns>
unsigned occurrences(PaddedLine padded) {
  const std::string_view line = padded.text();
  static_assert(sizeof...(Ns) <= 32);
  unsigned found = 0;
#if defined(__SSE2__)
  const char* h = line.data();
  const size_t n = line.size();
  for (size_t i = 0; i < n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + 1));
    const __m128i each[] = {search_detail::hits<Ns>(block, next)...};
    __m128i any = each[0];
    for (size_t k = 1; k < sizeof...(Ns); ++k) any = _mm_or_si128(any, each[k]);
    unsigned live = static_cast<unsigned>(_mm_movemask_epi8(any));
    if (n - i < 16) live &= (1u << (n - i)) - 1;  // bytes past the end
    if (__builtin_expect(live == 0, 1)) continue;
    size_t k = 0;
    ((search_detail::check<Ns>(h, n, i, live & static_cast<unsigned>(_mm_movemask_epi8(each[k])),
                               1u << k, found),
      ++k),
     ...);
  }
#else
  unsigned bit = 1;
  ((found |= Ns.in(line) ? bit : 0, bit <<= 1), ...);
#endif
  return found;
}

}  // namespace glean
