/*
 * Formats one transfer record as a line of display text in the caller's buffer, with no bounds
 * check and no terminator. Fields are copied as whole fixed-size slots and the write pointer
 * advances only past the part that counts, so each field overwrites the slack of the one before.
 * They must therefore be written left to right, and the buffer needs room beyond the returned
 * length.
 */
#include "processor/detail_line.h"

#include <cstring>

#include "common/log_rules/small_copy.h"
#include "common/page_look/line_builder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glean {
namespace {

constexpr size_t kValueMax = 16;  // colour and node id: record fields

size_t at_least(size_t size, size_t width) { return size < width ? width : size; }

// "%-Ns": the whole slot, then blanks from the text's end; the slack beyond
// the field is overwritten by what follows.
template <size_t kWidth, class Field>
char* left(char* out, const Field& f) {
  // The copy size is a compile-time constant, and the blanks must follow it to cover the slot's
  // unused tail. Five characters in a width of 12 put blanks at 5 to 16 and return position 12;
  // longer text is not cut but widens the line.
  std::memcpy(out, f.data(), Field::kMax);
  std::memset(out + f.size(), ' ', kWidth);
  return out + at_least(f.size(), kWidth);
}

// "%Ns": blanks, then the slot so that the text ends at the field's end.
template <size_t kWidth, class Field>
char* right(char* out, const Field& f) {
  std::memset(out, ' ', kWidth);
  // Four characters in a width of 5 start at position 1; text wider than the field starts at 0 and
  // runs over.
  const size_t lead = f.size() < kWidth ? kWidth - f.size() : 0;
  std::memcpy(out + lead, f.data(), Field::kMax);
  return out + lead + f.size();
}

char* left_text(char* out, std::string_view text, size_t width) {
  const size_t n = text.size() < kValueMax ? text.size() : kValueMax;
  std::memset(out, ' ', width);
  copy_small(out, text.data(), n);  // a few bytes: inline, not a library call
  return out + at_least(n, width);
}

char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

void show_as_display_text(char* text, size_t size) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i low_max = _mm_set1_epi8(0x1F), del = _mm_set1_epi8(0x7F), at = _mm_set1_epi8('@');
  // Reads and writes back whole blocks, so up to 15 bytes past `size` must be readable.
  for (; i < size; i += 16) {
    __m128i* p = reinterpret_cast<__m128i*>(text + i);
    const __m128i v = _mm_loadu_si128(p);
    // min(v, 0x1F) == v is an unsigned "at most 0x1F". SSE2's signed byte compare would also catch
    // 0x80 and above.
    const __m128i odd = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, low_max), v),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, del), _mm_cmpeq_epi8(v, at)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(odd));
    // For size 20 the second block has 4 bytes left, so the mask keeps its low 4 bits.
    if (size - i < 16) mask &= (1u << (size - i)) - 1;  // bytes past the end stay
    if (mask == 0) continue;
    // Each round handles the lowest set bit, then clears it.
    for (; mask; mask &= mask - 1) text[i + static_cast<size_t>(__builtin_ctz(mask))] = '?';
  }
#else
  for (; i < size; ++i)
    if (acts_in_display_file(static_cast<unsigned char>(text[i]))) text[i] = '?';
#endif
}

size_t format_detail_line(const TransferRecord& r, std::string_view colour,
                          std::string_view node_id, char* out) {
  char* o = left_text(out, colour, 4);
  o = put(o, "   ");
  char* const from_log = o;
  std::memcpy(o, r.first_name.data(), decltype(r.first_name)::kMax);
  o += r.first_name.size();
  *o++ = ' ';
  o = left<0>(o, r.last_name);
  // The two names share a 20-column field: "JOHN SMITH" fills 10 and is padded to 20, while a
  // longer name pushes the rest of the line right.
  if (o - from_log < 20) {
    std::memset(o, ' ', 20);
    o = from_log + 20;
  }
  o = left<12>(o, r.file_name);
  *o++ = ' ';
  o = right<1>(o, r.direction);
  *o++ = ' ';
  o = right<5>(o, r.cps);
  *o++ = ' ';
  o = left<14>(o, r.protocol);
  *o++ = ' ';
  o = left<5>(o, r.connect_speed);
  *o++ = ' ';
  o = left<10>(o, r.security);
  *o++ = ' ';
  // Runs before the closing "@07@" is added, since it would turn those '@' signs into '?'. The
  // colour in front of from_log is left out for the same reason.
  show_as_display_text(from_log, o - from_log);
  o = left_text(o, node_id, 3);
  o = put(o, "@07@");
  return o - out;
}

}  // namespace glean
