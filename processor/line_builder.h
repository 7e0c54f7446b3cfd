#pragma once
// Builds one output line in a fixed buffer, with the padding of printf's "%Ns"
// and "%-Ns" (a longer value is written whole), without a printf per field.
// Text that does not fit the buffer is dropped, never written beyond it.
#include <cstddef>
#include <cstring>
#include <string_view>

#include "processor/small_copy.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glean {

class LineBuilder {
 public:
  static constexpr size_t kCapacity = 512;

  LineBuilder& add(std::string_view text) {
    const size_t n = text.size() < room() ? text.size() : room();
    copy_small(buffer_ + size_, text.data(), n);
    size_ += n;
    return *this;
  }
  LineBuilder& add(char c) { return add(std::string_view(&c, 1)); }
  LineBuilder& blanks(size_t n) {
    if (n > room()) n = room();
    std::memset(buffer_ + size_, ' ', n);
    size_ += n;
    return *this;
  }
  // "%-Ns": the value, then blanks up to `width`.
  LineBuilder& left(std::string_view text, size_t width) {
    add(text);
    return blanks(text.size() < width ? width - text.size() : 0);
  }
  // "%Ns": blanks up to `width`, then the value.
  LineBuilder& right(std::string_view text, size_t width) {
    blanks(text.size() < width ? width - text.size() : 0);
    return add(text);
  }

  // Fields with a fixed-size slot (FixedText): copied whole, a fixed-size
  // move, then the length counted; pads are fixed-size blank stores that the
  // following text overwrites.
  template <class Field>
  LineBuilder& add_field(const Field& f) {
    if (room() < Field::kMax) return add(f.view());
    std::memcpy(buffer_ + size_, f.data(), Field::kMax);
    size_ += f.size();
    return *this;
  }
  template <size_t kWidth, class Field>
  LineBuilder& left_field(const Field& f) {
    if (room() < Field::kMax + kWidth) return left(f.view(), kWidth);
    add_field(f);
    std::memset(buffer_ + size_, ' ', kWidth);
    if (f.size() < kWidth) size_ += kWidth - f.size();
    return *this;
  }
  template <size_t kWidth, class Field>
  LineBuilder& right_field(const Field& f) {
    if (room() < Field::kMax + kWidth) return right(f.view(), kWidth);
    std::memset(buffer_ + size_, ' ', kWidth);
    if (f.size() < kWidth) size_ += kWidth - f.size();
    return add_field(f);
  }
  // What was written since `start` came from the activity log and goes into a
  // display file: every byte that the board or a caller's terminal would act
  // on becomes '?': an '@' (the start of an @-code) and the control bytes
  // 0x00-0x1F and 0x7F (ESC sequences, CR, BS, FF, BEL). Code page 437
  // graphics (0x80-0xFF) stay. Sixteen bytes at a time: the buffer has room
  // past the line, whose bytes are never part of it.
  void show_since(size_t start) {
    size_t i = start;
#if defined(__SSE2__)
    const __m128i low_max = _mm_set1_epi8(0x1F), del = _mm_set1_epi8(0x7F),
                  at = _mm_set1_epi8('@'), stand_in = _mm_set1_epi8('?');
    for (; i < size_ && i + 16 <= kCapacity; i += 16) {
      __m128i* p = reinterpret_cast<__m128i*>(buffer_ + i);
      const __m128i v = _mm_loadu_si128(p);
      const __m128i odd =
          _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, low_max), v),
                       _mm_or_si128(_mm_cmpeq_epi8(v, del), _mm_cmpeq_epi8(v, at)));
      if (_mm_movemask_epi8(odd) == 0) continue;
      _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(odd, stand_in), _mm_andnot_si128(odd, v)));
    }
#endif
    for (; i < size_; ++i) {
      const unsigned char c = static_cast<unsigned char>(buffer_[i]);
      if (c < 0x20 || c == 0x7F || c == '@') buffer_[i] = '?';
    }
  }

  size_t size() const { return size_; }
  std::string_view view() const { return {buffer_, size_}; }
  void clear() { size_ = 0; }

 private:
  size_t room() const { return kCapacity - size_; }

  char buffer_[kCapacity] = {};  // set: show_since reads whole blocks
  size_t size_ = 0;
};

}  // namespace glean
