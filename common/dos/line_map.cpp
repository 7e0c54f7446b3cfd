#include "common/dos/line_map.h"

#include <utility>

#include "common/dos/dos_format.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace glean::line_map {
namespace {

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
  const __m128i eof = _mm_set1_epi8(kDosEndOfFile);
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
  const __m256i eof = _mm256_set1_epi8(kDosEndOfFile);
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

bool map(const char* data, size_t words, std::string_view pairs, uint64_t* ends, uint64_t* found) {
#if defined(__SSE2__)
  return map_chunks_by_count(pairs.size() / 2, data, words, pairs.data(), ends, found,
                             std::make_index_sequence<kMaxPairs + 1>());
#else
  for (size_t w = 0; w < words; ++w) {
    uint64_t end_bits = 0, pair_bits = 0;
    for (size_t i = 0; i < kChunk; ++i) {
      const char* p = data + w * kChunk + i;
      end_bits |= static_cast<uint64_t>(*p == '\n') << i;
      for (size_t j = 0; j + 1 < pairs.size(); j += 2)
        if (p[0] == pairs[j] && p[1] == pairs[j + 1]) pair_bits |= uint64_t{1} << i;
    }
    ends[w] = end_bits;
    found[w] = pair_bits;
  }
  return true;
#endif
}

}  // namespace glean::line_map
