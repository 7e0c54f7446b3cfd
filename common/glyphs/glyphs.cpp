/*
 * Turns CP437 bytes into something a terminal can show, and typed characters back into CP437
 * bytes. One hand-written table gives the Unicode character of each byte, and its upper half is
 * inverted and sorted for the way back. A second table, for output without UTF-8, starts from
 * defaults and is then overlaid with a list of exceptions. The tables are built at compile time
 * and never change, so the functions only look things up and need no setup or order of calls.
 */
#include "common/glyphs/glyphs.h"

#include <algorithm>
#include <array>
#include <utility>

namespace glean {
namespace {

// CP437 in its graphic form, as the PC's character generator drew it.
// clang-format off
constexpr std::array<char32_t, 256> kUnicode = {
    // 0x00-0x1F: the PC glyphs of the control bytes (0x00 a blank).
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20-0x7E: ASCII; 0x7F: the house.
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80-0xAF: letters, currency, punctuation.
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0-0xDF: shades, box drawing, blocks.
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0-0xFF: Greek and mathematics; 0xFF the no-break space.
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

struct Fallback {
  // The index into the finished table; entries may stand in any order, but of two for the same
  // byte the later would win.
  uint8_t byte;
  FallbackGlyph glyph;
};

// Without UTF-8: lines and blocks from the alternate character set (double
// lines drawn single), letters without their accents, the rest as '?'.
// clang-format off
constexpr Fallback kFallbacks[] = {
    {0x00, {' ', false}}, {0xFF, {' ', false}},
    {0x04, {'`', true}},  {0x07, {'~', true}},  {0x10, {'+', true}},  {0x11, {',', true}},
    {0x18, {'-', true}},  {0x19, {'.', true}},  {0x1A, {'+', true}},  {0x1B, {',', true}},
    {0x1E, {'-', true}},  {0x1F, {'.', true}},
    {0x80, {'C', false}}, {0x81, {'u', false}}, {0x82, {'e', false}}, {0x83, {'a', false}},
    {0x84, {'a', false}}, {0x85, {'a', false}}, {0x86, {'a', false}}, {0x87, {'c', false}},
    {0x88, {'e', false}}, {0x89, {'e', false}}, {0x8A, {'e', false}}, {0x8B, {'i', false}},
    {0x8C, {'i', false}}, {0x8D, {'i', false}}, {0x8E, {'A', false}}, {0x8F, {'A', false}},
    {0x90, {'E', false}}, {0x93, {'o', false}}, {0x94, {'o', false}}, {0x95, {'o', false}},
    {0x96, {'u', false}}, {0x97, {'u', false}}, {0x98, {'y', false}}, {0x99, {'O', false}},
    {0x9A, {'U', false}}, {0x9B, {'c', false}}, {0x9C, {'}', true}},  {0x9D, {'Y', false}},
    {0x9F, {'f', false}}, {0xA0, {'a', false}}, {0xA1, {'i', false}}, {0xA2, {'o', false}},
    {0xA3, {'u', false}}, {0xA4, {'n', false}}, {0xA5, {'N', false}}, {0xA6, {'a', false}},
    {0xA7, {'o', false}}, {0xAE, {'<', false}}, {0xAF, {'>', false}},
    {0xB0, {'a', true}},  {0xB1, {'a', true}},  {0xB2, {'h', true}},  {0xB3, {'x', true}},
    {0xB4, {'u', true}},  {0xB5, {'u', true}},  {0xB6, {'u', true}},  {0xB7, {'k', true}},
    {0xB8, {'k', true}},  {0xB9, {'u', true}},  {0xBA, {'x', true}},  {0xBB, {'k', true}},
    {0xBC, {'j', true}},  {0xBD, {'j', true}},  {0xBE, {'j', true}},  {0xBF, {'k', true}},
    {0xC0, {'m', true}},  {0xC1, {'v', true}},  {0xC2, {'w', true}},  {0xC3, {'t', true}},
    {0xC4, {'q', true}},  {0xC5, {'n', true}},  {0xC6, {'t', true}},  {0xC7, {'t', true}},
    {0xC8, {'m', true}},  {0xC9, {'l', true}},  {0xCA, {'v', true}},  {0xCB, {'w', true}},
    {0xCC, {'t', true}},  {0xCD, {'q', true}},  {0xCE, {'n', true}},  {0xCF, {'v', true}},
    {0xD0, {'v', true}},  {0xD1, {'w', true}},  {0xD2, {'w', true}},  {0xD3, {'m', true}},
    {0xD4, {'m', true}},  {0xD5, {'l', true}},  {0xD6, {'l', true}},  {0xD7, {'n', true}},
    {0xD8, {'n', true}},  {0xD9, {'j', true}},  {0xDA, {'l', true}},  {0xDB, {'0', true}},
    {0xDC, {'0', true}},  {0xDD, {'0', true}},  {0xDE, {'0', true}},  {0xDF, {'0', true}},
    {0xE3, {'{', true}},  {0xF1, {'g', true}},  {0xF2, {'z', true}},  {0xF3, {'y', true}},
    {0xF8, {'f', true}},  {0xF9, {'~', true}},  {0xFA, {'~', true}},  {0xFE, {'~', true}},
};
// clang-format on

constexpr std::array<FallbackGlyph, 256> make_fallback_table() {
  // Works in two passes, defaults first and exceptions over them; the other way round, the
  // defaults would wipe out the exceptions.
  std::array<FallbackGlyph, 256> table{};
  // Printable ASCII stands for itself. 0x7F lies outside that range and has no entry in
  // kFallbacks, so the house stays '?', as does 0x9E.
  for (int b = 0; b < 256; ++b)
    table[b] = b >= 0x20 && b < 0x7F ? FallbackGlyph{static_cast<char>(b), false}
                                     : FallbackGlyph{'?', false};
  for (const Fallback& f : kFallbacks) table[f.byte] = f.glyph;
  return table;
}

constexpr std::array<FallbackGlyph, 256> kFallbackTable = make_fallback_table();

// Unicode -> CP437 for the typed characters above 0x7F, sorted by code point.
constexpr std::array<std::pair<char32_t, uint8_t>, 128> make_reverse_table() {
  // Holds the upper half only, byte b at index b - 0x80 until the sort. The glyphs of 0x00-0x1F
  // and 0x7F are left out, so they have no way back.
  std::array<std::pair<char32_t, uint8_t>, 128> table{};
  for (int b = 0x80; b < 0x100; ++b) table[b - 0x80] = {kUnicode[b], static_cast<uint8_t>(b)};
  // Pairs compare by code point first, the order that the binary search in unicode_to_cp437 relies
  // on. The no-break space of 0xFF, U+00A0, moves to the front.
  std::sort(table.begin(), table.end());
  return table;
}

constexpr auto kReverse = make_reverse_table();

}  // namespace

// A byte cannot index past the 256 entries, so no check is needed.
char32_t cp437_to_unicode(uint8_t byte) { return kUnicode[byte]; }

// Gives the byte as 0x20-0x7E or 0x80-0xFF, or -1 when there is none. Not a full inverse of
// cp437_to_unicode: 0x01 gives a smiling face, but that face gives -1 here, and so do control
// characters.
int unicode_to_cp437(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<int>(code_point);
  // Byte 0 sorts below every byte in the table, so the search lands on the entry with this code
  // point if there is one. U+00E9 finds {U+00E9, 0x82} and gives 130.
  const auto* it = std::lower_bound(kReverse.begin(), kReverse.end(),
                                    std::pair<char32_t, uint8_t>{code_point, 0});
  // The search stops at the next larger code point when there is no exact match, hence the second
  // test.
  return it != kReverse.end() && it->first == code_point ? it->second : -1;
}

// The flag matters as much as the character: 0xC4 gives 'q' with true, a horizontal line in the
// alternate character set, while a plain 'q' comes with false.
FallbackGlyph cp437_fallback(uint8_t byte) { return kFallbackTable[byte]; }

// The size of the code point picks one to four bytes; the first byte carries the top bits and each
// further one six bits under 0x80.
std::string utf8_encode(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // U+00E9: 0xC0 | 3 is 0xC3, then 0x80 | 0x29 is 0xA9.
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+2591, the light shade: 0xE2, 0x96, 0x91.
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // No entry of kUnicode is this high, so cp437_to_utf8 never gets here.
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return s;
}

// Control bytes become glyphs too: a LF turns into U+25D9 and a NUL into a space, so text must be
// split into lines before it comes here.
std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  // Exact for pure ASCII; other characters take two or three bytes, and the string grows as
  // needed.
  out.reserve(text.size());
  for (unsigned char c : text) out += utf8_encode(cp437_to_unicode(c));
  return out;
}

}  // namespace glean
