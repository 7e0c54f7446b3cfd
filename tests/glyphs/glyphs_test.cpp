/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions, and the plain
 * fallback for each byte. Loops over the byte range hold the general rules, such as width and
 * distinctness, while small tables pin single entries. The loops count in int, since a uint8_t
 * counter would wrap from 255 to 0 and never end.
 */
#include "common/glyphs/glyphs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>

namespace glean {
namespace {

TEST(Glyphs, EveryByteIsOneColumnWideAndPrintable) {
  // wcwidth answers by the current LC_CTYPE, so a UTF-8 locale must be set before the loop or
  // non-ASCII glyphs could be reported as unprintable.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int b = 0; b < 256; ++b) {
    const char32_t u = cp437_to_unicode(static_cast<uint8_t>(b));
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(u)), 1) << "byte 0x" << std::hex << b;
    // No control character (C0, DEL, C1) ever reaches the terminal.
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "byte 0x" << std::hex << b;
  }
  // The locale belongs to the whole process; later tests should not inherit it.
  std::setlocale(LC_CTYPE, "C");
}

TEST(Glyphs, EntriesAreDistinctExceptTheTwoBlanks) {
  std::set<char32_t> seen;
  // Starts at 1 because 0x00 and 0x20 both give U+0020, so the second insert would fail; 0xFF
  // stays distinct as U+00A0.
  for (int b = 1; b < 256; ++b)
    EXPECT_TRUE(seen.insert(cp437_to_unicode(static_cast<uint8_t>(b))).second)
        << "byte 0x" << std::hex << b;
  EXPECT_EQ(cp437_to_unicode(0x00), U' ');
}

TEST(Glyphs, KnownEntries) {
  struct Case {
    uint8_t byte;
    char32_t unicode;
  };
  // clang-format off
  const Case cases[] = {
      {0x01, U'☺'}, {0x1B, U'←'}, {0x41, U'A'}, {0x7F, U'⌂'}, {0x81, U'ü'}, {0xB0, U'░'},
      {0xB3, U'│'}, {0xBA, U'║'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDB, U'█'}, {0xDD, U'▌'},
      {0xDE, U'▐'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(cp437_to_unicode(c.byte), c.unicode) << int(c.byte);
}

TEST(Glyphs, TypedCharactersMapBackToTheCodePage) {
  for (int b = 0x20; b < 256; ++b) {
    if (b == 0x7F) continue;
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), b)
        << "byte 0x" << std::hex << b;
  }
  EXPECT_EQ(unicode_to_cp437(U'€'), -1);
  EXPECT_EQ(unicode_to_cp437(U'⌂'), -1);  // 0x7F is Backspace as a key
  EXPECT_EQ(unicode_to_cp437(0x1B), -1);
}

TEST(Glyphs, FallbackIsPrintableAsciiOrLineDrawing) {
  for (int b = 0; b < 256; ++b) {
    const FallbackGlyph g = cp437_fallback(static_cast<uint8_t>(b));
    EXPECT_TRUE(g.ch >= 0x20 && g.ch < 0x7F) << "byte 0x" << std::hex << b;
  }
  struct Case {
    uint8_t byte;
    char ch;
    bool acs;
  };
  // clang-format off
  const Case cases[] = {
      {'A', 'A', false}, {0x00, ' ', false}, {0x1B, ',', true}, {0x0D, '?', false},
      {0xC4, 'q', true}, {0xCD, 'q', true},  {0xB3, 'x', true}, {0xBA, 'x', true},
      {0xC9, 'l', true}, {0xDA, 'l', true},  {0xBC, 'j', true}, {0xB0, 'a', true},
      {0xB2, 'h', true}, {0xDB, '0', true},  {0x82, 'e', false}, {0x7F, '?', false},
      {0xFF, ' ', false},
  };
  // clang-format on
  for (const Case& c : cases) {
    // With acs set, ch selects a line-drawing character instead of standing for itself: 0xC4 and
    // 0xCD both give 'q', the horizontal line.
    const FallbackGlyph g = cp437_fallback(c.byte);
    EXPECT_EQ(g.ch, c.ch) << "byte 0x" << std::hex << int(c.byte);
    EXPECT_EQ(g.acs, c.acs) << "byte 0x" << std::hex << int(c.byte);
  }
}

}  // namespace
}  // namespace glean
