#include "common/display/at_codes.h"

#include <array>
#include <bit>
#include <cstring>

namespace glean {
namespace {

constexpr std::string_view kClear = "@CLS@";
// A macro's word: a letter, then letters, digits or '_'; 3 to 16 characters,
// with an optional ":" and up to 3 digits (a field width) before the last '@'.
constexpr size_t kMacroMin = 3, kMacroMax = 16, kWidthDigits = 3;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word_char(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

// Bytes that end a run of text: each may start a piece of another kind.
constexpr std::array<bool, 256> kStops = [] {
  std::array<bool, 256> t{};
  t['@'] = t['\r'] = t['\n'] = t[static_cast<unsigned char>(kDosEndOfFile)] = true;
  return t;
}();

constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;

// The bytes of `word` equal to `byte`, as the high bit of each. A borrow marks
// only bytes above a match: the lowest mark is exact.
uint64_t bytes_equal(uint64_t word, char byte) {
  const uint64_t x = word ^ (kOnes * static_cast<unsigned char>(byte));
  return (x - kOnes) & ~x & kHighs;
}

// Bytes of `word` (as the high bit of each) that are below 0x20, an '@' or,
// with `high`, 0x7F or above.
uint64_t special_bytes(uint64_t word, bool high) {
  const uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  // A low seven bits of 0x7F carries into the high bit: 0x7F and 0xFF, no carry between bytes.
  const uint64_t del = ((word & ~kHighs) + kOnes) & kHighs;
  return below_space | bytes_equal(word, '@') | (high ? (word & kHighs) | del : 0);
}

// The length of the run of text at the start of `text`: up to the first byte
// that may start a piece of another kind. Control bytes are glyphs within the
// run; eight bytes at a time, so that a run of them (a file of NULs) costs no
// more than one of letters.
size_t text_run(std::string_view text) {
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (special_bytes(word, false) == 0) continue;  // most text: no control byte, no '@'
    const uint64_t stops = bytes_equal(word, '@') | bytes_equal(word, '\r') |
                           bytes_equal(word, '\n') | bytes_equal(word, kDosEndOfFile);
    if (stops != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return i + std::countr_zero(stops) / 8;
      break;
    }
  }
  while (i < text.size() && !kStops[static_cast<unsigned char>(text[i])]) ++i;
  return i;
}

// The length of the macro at the start of `text` ("@FIRST@": 7), 0 when there
// is none, or nullopt when `text` ends before it could be told.
std::optional<size_t> macro_length(std::string_view text) {
  size_t i = 1;
  while (i < text.size() && i <= kMacroMax && is_word_char(text[i])) ++i;
  if (i >= text.size()) return std::nullopt;
  const size_t word = i - 1;
  if (word < kMacroMin || word > kMacroMax || !is_letter(text[1])) return 0;
  if (text[i] == ':') {
    const size_t digits_from = ++i;
    while (i < text.size() && i - digits_from < kWidthDigits && is_digit(text[i])) ++i;
    if (i >= text.size()) return std::nullopt;
    if (i == digits_from) return 0;
  }
  return text[i] == '@' ? std::optional<size_t>(i + 1) : std::optional<size_t>(0);
}

Piece at_sign_piece(std::string_view text, bool final) {
  const Piece more{PieceKind::more, 0};
  const Piece plain{PieceKind::text, 1};
  // Every code fits in kLongestCode bytes: with that many at hand it can be told.
  if (!final && text.size() < kLongestCode) return more;
  if (text.size() >= 4)
    if (const auto attr = colour_code_attr(text.substr(0, 4))) return {PieceKind::colour, 4, *attr};
  if (text.starts_with(kClear)) return {PieceKind::clear, static_cast<uint32_t>(kClear.size())};
  const auto macro = macro_length(text);
  if (macro && *macro > 0) return {PieceKind::macro, static_cast<uint32_t>(*macro)};
  return plain;
}

}  // namespace

size_t plain_run(std::string_view text, bool high) {
  size_t i = 0;
  while (i + 8 <= text.size()) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (const uint64_t special = special_bytes(word, high); special != 0) {
      // A borrow marks only bytes above a special one: the lowest mark is exact.
      if constexpr (std::endian::native == std::endian::little)
        return i + std::countr_zero(special) / 8;
      break;
    }
    i += 8;
  }
  for (; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == '@' || (high && b >= 0x7F)) break;
  }
  return i;
}

Piece next_piece_in_general(std::string_view text, bool final) {
  if (text.empty()) return {final ? PieceKind::end : PieceKind::more, 0};
  switch (text[0]) {
    case '@': return at_sign_piece(text, final);
    case '\n': return {PieceKind::line_end, 1};
    case '\r':
      if (text.size() == 1) return final ? Piece{PieceKind::text, 1} : Piece{PieceKind::more, 0};
      // A CR without its LF is a byte like any other (its glyph).
      return text[1] == '\n' ? Piece{PieceKind::line_end, 2} : Piece{PieceKind::text, 1};
    case kDosEndOfFile: return {PieceKind::end, 0};
    default: return {PieceKind::text, static_cast<uint32_t>(text_run(text))};
  }
}

}  // namespace glean
