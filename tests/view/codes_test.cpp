// The @-codes of a display file and what each writer makes of them: one table
// from a code to its attribute, its SGR sequence and its CSS classes.
#include <gtest/gtest.h>

#include <string>

#include "common/display/at_codes.h"
#include "common/display/html_writer.h"
#include "view/ansi_writer.h"

namespace glean {
namespace {

struct CodeCase {
  const char* code;
  int attr;         // -1: not a colour code
  const char* sgr;  // CP437 form (and UTF-8 without ice)
  const char* css;  // classes without ice
  const char* css_ice;
};

const CodeCase kCodes[] = {
    {"@07@", 0x07, "\x1b[0;37;40m", "", ""},
    {"@00@", 0x00, "\x1b[0;30;40m", "f0", "f0"},
    {"@0F@", 0x0F, "\x1b[0;1;37;40m", "fF", "fF"},
    {"@1F@", 0x1F, "\x1b[0;1;37;44m", "b1 fF", "b1 fF"},
    {"@4E@", 0x4E, "\x1b[0;1;33;41m", "b4 fE", "b4 fE"},
    {"@08@", 0x08, "\x1b[0;1;30;40m", "f8", "f8"},
    {"@71@", 0x71, "\x1b[0;34;47m", "b7 f1", "b7 f1"},
    {"@26@", 0x26, "\x1b[0;33;42m", "b2 f6", "b2 f6"},
    {"@35@", 0x35, "\x1b[0;35;46m", "b3 f5", "b3 f5"},
    {"@53@", 0x53, "\x1b[0;36;45m", "b5 f3", "b5 f3"},
    {"@62@", 0x62, "\x1b[0;32;43m", "b6 f2", "b6 f2"},
    {"@0C@", 0x0C, "\x1b[0;1;31;40m", "fC", "fC"},
    {"@09@", 0x09, "\x1b[0;1;34;40m", "f9", "f9"},
    {"@0A@", 0x0A, "\x1b[0;1;32;40m", "fA", "fA"},
    {"@0B@", 0x0B, "\x1b[0;1;36;40m", "fB", "fB"},
    {"@0D@", 0x0D, "\x1b[0;1;35;40m", "fD", "fD"},
    // A background of 8-F blinks on the board (bright with ice colours).
    {"@8F@", 0x8F, "\x1b[0;1;5;37;40m", "fF k", "b8 fF"},
    {"@9E@", 0x9E, "\x1b[0;1;5;33;44m", "b1 fE k", "b9 fE"},
    {"@C0@", 0xC0, "\x1b[0;5;30;41m", "b4 f0 k", "bC f0"},
    {"@F4@", 0xF4, "\x1b[0;5;31;47m", "b7 f4 k", "bF f4"},
    {"@A7@", 0xA7, "\x1b[0;5;37;42m", "b2 f7 k", "bA f7"},
    {"@B0@", 0xB0, "\x1b[0;5;30;46m", "b3 f0 k", "bB f0"},
    {"@D5@", 0xD5, "\x1b[0;5;35;45m", "b5 f5 k", "bD f5"},
    {"@E1@", 0xE1, "\x1b[0;5;34;43m", "b6 f1 k", "bE f1"},
    // Not colour codes: lower case, not hex, too short.
    {"@1f@", -1, nullptr, nullptr, nullptr},
    {"@G1@", -1, nullptr, nullptr, nullptr},
    {"@1@@", -1, nullptr, nullptr, nullptr},
    {"@ 7@", -1, nullptr, nullptr, nullptr},
    {"#07@", -1, nullptr, nullptr, nullptr},
};

TEST(AtCodes, ColourCodesAsAttributesSgrAndCss) {
  for (const CodeCase& c : kCodes) {
    SCOPED_TRACE(c.code);
    const auto attr = colour_code_attr(c.code);
    if (c.attr < 0) {
      EXPECT_FALSE(attr.has_value());
      continue;
    }
    ASSERT_TRUE(attr.has_value());
    EXPECT_EQ(*attr, c.attr);
    EXPECT_EQ(sgr_sequence(*attr, {AnsiForm::cp437, false}), c.sgr);
    EXPECT_EQ(sgr_sequence(*attr, {AnsiForm::cp437, true}), c.sgr)
        << "ice terminals read SGR 5 themselves";
    EXPECT_EQ(sgr_sequence(*attr, {AnsiForm::utf8, false}), c.sgr);
    EXPECT_EQ(css_classes(*attr, false), c.css);
    EXPECT_EQ(css_classes(*attr, true), c.css_ice);
  }
}

TEST(AtCodes, UtfEightWithIceUsesBrightBackgrounds) {
  EXPECT_EQ(sgr_sequence(0x9E, {AnsiForm::utf8, true}), "\x1b[0;1;33;104m");
  EXPECT_EQ(sgr_sequence(0x80, {AnsiForm::utf8, true}), "\x1b[0;30;100m");
  EXPECT_EQ(sgr_sequence(0x1F, {AnsiForm::utf8, true}), "\x1b[0;1;37;44m");
}

TEST(AtCodes, TheSixteenCssColoursArePcColours) {
  const char* expected[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                              "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                              "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(html_colour(c), expected[c]) << c;
}

struct PieceCase {
  const char* text;
  bool final;
  PieceKind kind;
  uint32_t length;
};

const PieceCase kPieces[] = {
    {"@07@rest", true, PieceKind::colour, 4},
    {"@CLS@\r\n", true, PieceKind::clear, 5},
    {"@cls@", true, PieceKind::macro, 5},  // not the board's clear code, but a word it may act on
    {"@PAUSE@ more", true, PieceKind::macro, 7},
    {"@FIRST@", true, PieceKind::macro, 7},
    {"@USER:20@", true, PieceKind::macro, 9},
    {"@USER:@", true, PieceKind::text, 1},
    {"@AB@", true, PieceKind::colour, 4},  // hex letters: a colour code
    {"@GH@", true, PieceKind::text, 1},    // two letters: neither colour nor word
    {"@X7@", true, PieceKind::text, 1},
    {"@ 07@", true, PieceKind::text, 1},
    {"@@07@", true, PieceKind::text, 1},
    {"@", true, PieceKind::text, 1},  // an @ at the end of the file
    {"@0", true, PieceKind::text, 1},
    {"@0", false, PieceKind::more, 0},
    {"@NAME_THAT_IS_FAR_TOO_LONG@", true, PieceKind::text, 1},
    {"\r\nx", true, PieceKind::line_end, 2},
    {"\nx", true, PieceKind::line_end, 1},
    {"\rx", true, PieceKind::text, 1},  // a CR without LF is a glyph
    {"\r", true, PieceKind::text, 1},
    {"\r", false, PieceKind::more, 0},
    {"\x1a@07@", true, PieceKind::end, 0},
    {"", true, PieceKind::end, 0},
    {"", false, PieceKind::more, 0},
    {"abc\x1b[2Jdef@07@", true, PieceKind::text, 10},
    {"abc", false, PieceKind::text, 3},
};

TEST(AtCodes, PiecesOfADisplayFile) {
  for (const PieceCase& c : kPieces) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const Piece p = next_piece(c.text, c.final);
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.length, c.length);
  }
}

}  // namespace
}  // namespace glean
