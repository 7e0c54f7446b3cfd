#pragma once
// Code page 437 on a terminal: every byte as a Unicode look-alike on UTF-8
// terminals, or as ASCII / the alternate character set elsewhere. Control bytes
// are glyphs too (0x1B is an arrow), so no byte of a log or record ever reaches
// the terminal as a control sequence.
#include <cstdint>
#include <string>
#include <string_view>

namespace glean {

// The Unicode code point shown for a CP437 byte (0x00 as a blank).
char32_t cp437_to_unicode(uint8_t byte);

// A code point as UTF-8.
std::string utf8_encode(char32_t c);
// CP437 text as UTF-8, every byte as its look-alike (control bytes as glyphs).
std::string cp437_to_utf8(std::string_view text);

// The CP437 byte for a typed Unicode character, or -1 when the code page has
// none. 0x00-0x1F and 0x7F are never returned: those bytes are keys, not text.
int unicode_to_cp437(char32_t code_point);

// A CP437 byte on a terminal without UTF-8: a plain ASCII character, or, when
// `acs` is set, the letter that names a line-drawing glyph of the terminal's
// alternate character set (as NCURSES_ACS takes it: 'q' horizontal line...).
struct FallbackGlyph {
  char ch;
  bool acs;
};
FallbackGlyph cp437_fallback(uint8_t byte);

}  // namespace glean
