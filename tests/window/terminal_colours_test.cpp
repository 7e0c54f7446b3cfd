/*
 * Checks the translation of PC text attributes into what a curses terminal can show. First comes
 * the choice of a colour mode from the terminal's numbers, then the reordering of colours, then
 * the pair and video flags for single attributes in each mode. The last test goes through all
 * attribute values to see that different colours get different pairs.
 */
#include "common/window/terminal_colours.h"

#include <gtest/gtest.h>

namespace glean {
namespace {

// Both numbers have to suffice: 16 colours with only 64 pairs drop to the 8-colour mode, and 8
// colours with 32 pairs drop to mono. Terminfo gives -1 for a number that the terminal lacks.
TEST(TerminalColours, ModeFromTerminfoNumbers) {
  struct Case {
    int colours, pairs;
    ColourMode mode;
  };
  const Case cases[] = {
      {256, 65536, ColourMode::colour16}, {16, 256, ColourMode::colour16},
      {16, 64, ColourMode::colour8},      {8, 64, ColourMode::colour8},
      {8, 32, ColourMode::mono},          {-1, -1, ColourMode::mono},
      {2, 2, ColourMode::mono},
  };
  for (const Case& c : cases)
    EXPECT_EQ(choose_colour_mode(c.colours, c.pairs), c.mode) << c.colours << " " << c.pairs;
}

// Bits 0 and 2 trade places while green and the bright bit stay: 6 (110) becomes 3 (011), and 9
// (1001) becomes 12 (1100).
TEST(TerminalColours, PcOrderSwapsBlueAndRed) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(pc_to_ansi(pc), expected[pc]) << pc;
}

struct StyleCase {
  uint8_t attr;
  ColourMode mode;
  // Already in terminal order: 0x3F has background 3, which becomes 6.
  int fg, bg;  // terminal colours of the pair (-1: mono)
  uint8_t video;
};

// Bit 7 is blink, bits 4 to 6 the background, bits 0 to 3 the foreground. With 8 colours the
// bright bit turns into bold: 0x4E has foreground 6 plus bright, giving 3 with bold, on background
// 4, giving 1.
TEST(TerminalColours, AttributeTable) {
  using enum ColourMode;
  const StyleCase cases[] = {
      // 16 colours: the colour pair carries the bright foreground.
      {0x07, colour16, 7, 0, 0},
      {0x3F, colour16, 15, 6, 0},  // bright white on cyan
      {0x5F, colour16, 15, 5, 0},  // bright white on magenta
      {0x4F, colour16, 15, 1, 0},  // bright white on red
      {0x6E, colour16, 11, 3, 0},  // yellow on brown
      {0x01, colour16, 4, 0, 0},   // blue on black
      {0x08, colour16, 8, 0, 0},   // the shadow: dark grey
      {0x70, colour16, 0, 7, 0},
      {0x00, colour16, 0, 0, 0},
      {0x9E, colour16, 11, 4, video::blink},  // blinking yellow on blue
      // 8 colours: bright foreground as bold.
      {0x07, colour8, 7, 0, 0},
      {0x3F, colour8, 7, 6, video::bold},
      {0x4E, colour8, 3, 1, video::bold},
      {0x08, colour8, 0, 0, video::bold},
      {0x17, colour8, 7, 4, 0},
      {0xC4, colour8, 1, 1, video::blink},
      // No colours.
      {0x07, mono, -1, -1, 0},
      {0x0F, mono, -1, -1, video::bold},
      {0x70, mono, -1, -1, video::reverse},
      {0x3F, mono, -1, -1, video::reverse | video::bold},
      {0x01, mono, -1, -1, video::underline},
      {0x09, mono, -1, -1, video::underline | video::bold},
      {0x08, mono, -1, -1, video::dim},
      {0x00, mono, -1, -1, video::invisible},
      {0x87, mono, -1, -1, video::blink},
      {0x1F, mono, -1, -1, video::reverse | video::bold},
  };
  for (const StyleCase& c : cases) {
    const TerminalStyle s = terminal_style(c.attr, c.mode);
    SCOPED_TRACE(testing::Message()
                 << "attr 0x" << std::hex << int(c.attr) << " mode " << int(c.mode));
    EXPECT_EQ(s.video, c.video);
    // Without colours only the video flags carry meaning, so the pair stays 0 and the -1 entries
    // are not compared.
    if (c.mode == mono) {
      EXPECT_EQ(s.pair, 0);
      continue;
    }
    // Stops here on a pair out of range, before it is looked up below.
    ASSERT_GE(s.pair, 0);
    ASSERT_LT(s.pair, pair_count(c.mode));
    EXPECT_EQ(pair_colours(s.pair, c.mode), (PairColours{int16_t(c.fg), int16_t(c.bg)}));
  }
}

TEST(TerminalColours, OnePairPerColourAndLightGreyOnBlackIsTheDefault) {
  for (ColourMode mode : {ColourMode::colour16, ColourMode::colour8}) {
    EXPECT_EQ(terminal_style(0x07, mode).pair, 0);
    EXPECT_EQ(pair_colours(0, mode), (PairColours{7, 0}));
    // Attributes differing in colour (blink aside; bold aside with 8 colours)
    // never share a pair.
    const int colour_bits = mode == ColourMode::colour16 ? 0x7F : 0x77;
    for (int a = 0; a < 256; ++a) {
      for (int b = a + 1; b < 256; ++b) {
        // With 8 colours, 0x07 and 0x0F are equal under the mask 0x77 and are skipped, since bold
        // tells them apart and not the pair.
        if ((a & colour_bits) != (b & colour_bits)) {
          ASSERT_NE(terminal_style(a, mode).pair, terminal_style(b, mode).pair) << a << " " << b;
        }
      }
    }
  }
}

}  // namespace
}  // namespace glean
