#include "view/at_codes.h"

#include <array>

namespace glean {
namespace {

constexpr std::string_view kClear = "@CLS@";
// A macro's word: a letter, then letters, digits or '_'; 3 to 16 characters,
// with an optional ":" and up to 3 digits (a field width) before the last '@'.
constexpr size_t kMacroMin = 3, kMacroMax = 16, kWidthDigits = 3;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word_char(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

// Bytes that end a run of text: each may start a piece of another kind.
constexpr std::array<bool, 256> kStops = [] {
  std::array<bool, 256> t{};
  t['@'] = t['\r'] = t['\n'] = t[static_cast<unsigned char>(kEndOfFile)] = true;
  return t;
}();

size_t text_run(std::string_view text) {
  size_t i = 0;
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

std::optional<uint8_t> colour_code_attr(std::string_view code) {
  if (code.size() != 4 || code[0] != '@' || code[3] != '@') return std::nullopt;
  const int background = hex_digit(code[1]), foreground = hex_digit(code[2]);
  if (background < 0 || foreground < 0) return std::nullopt;
  return static_cast<uint8_t>(background << 4 | foreground);
}

Piece next_piece(std::string_view text, bool final) {
  if (text.empty()) return {final ? PieceKind::end : PieceKind::more, 0};
  switch (text[0]) {
    case '@':
      return at_sign_piece(text, final);
    case '\n':
      return {PieceKind::line_end, 1};
    case '\r':
      if (text.size() == 1) return final ? Piece{PieceKind::text, 1} : Piece{PieceKind::more, 0};
      // A CR without its LF is a byte like any other (its glyph).
      return text[1] == '\n' ? Piece{PieceKind::line_end, 2} : Piece{PieceKind::text, 1};
    case kEndOfFile:
      return {PieceKind::end, 0};
    default:
      return {PieceKind::text, static_cast<uint32_t>(text_run(text))};
  }
}

}  // namespace glean
