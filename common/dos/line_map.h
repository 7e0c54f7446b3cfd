#pragma once
// The line map of a block of DOS text: one bit per byte for each LF, and for
// the start of each watched pair of neighbouring characters, made in one pass
// (SSE2, or AVX2 where the processor has it), so that a reader finds line ends
// and passes over lines without a pair by looking at words of bits, not bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace glean::line_map {

constexpr size_t kChunk = 64;  // bytes per word of a map
constexpr size_t kMaxPairs = 8;

// (The look-ups below are inline: a reader calls them for every line.)

// Words of a map that covers `bytes` bytes.
inline size_t words_for(size_t bytes) { return bytes / kChunk + 1; }

// Fills `words` words of `ends` (bit i: data[i] is a LF) and of `found` (bit
// i: one of the pairs, given one after the other, starts at data[i]). The
// data is read in whole chunks and one byte beyond. True when a chunk may
// hold an end-of-file byte or a NUL (the same pass looks for them).
bool map(const char* data, size_t words, std::string_view pairs, uint64_t* ends, uint64_t* found);

// The first set bit of `map` at or after `from` and below `limit`, or `limit`.
inline size_t next_bit(const uint64_t* map, size_t from, size_t limit) {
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
inline size_t last_bit(const uint64_t* map, size_t from, size_t before) {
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
inline uint64_t bits_between(const uint64_t* map, size_t from, size_t to) {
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

}  // namespace glean::line_map
