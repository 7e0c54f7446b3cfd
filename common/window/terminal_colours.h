#pragma once
// PC text attributes on a terminal. Three kinds of terminal:
//  - colour16: 16 colours and at least 128 colour pairs: one pair per attribute
//    (pair = attribute XOR 0x07, so light grey on black is pair 0, the default);
//  - colour8: 8 colours and 64 pairs: pairs of the low colour bits, a bright
//    foreground as bold (dark grey is bold black);
//  - mono: no colours. A light background is reverse video, blue on black is
//    underline, a bright foreground bold, black on black invisible. The shadow
//    0x08 (dark grey on black) is dim: the characters under a shadow stay
//    readable at half brightness, or plain where the terminal has no dim mode.
// In every kind the blink bit (0x80) blinks.
#include <cstdint>

namespace glean {

enum class ColourMode { colour16, colour8, mono };

// The kind of terminal from its terminfo numbers (colours, pairs; negative when
// absent).
ColourMode choose_colour_mode(int colours, int pairs);

// Video attributes, as flags (turned into ncurses A_* bits by the display).
namespace video {
constexpr uint8_t bold = 0x01, blink = 0x02, reverse = 0x04, underline = 0x08, dim = 0x10,
                  invisible = 0x20;
}

struct TerminalStyle {
  int16_t pair = 0;   // colour pair, 0 in mono mode
  uint8_t video = 0;  // video:: flags
  bool operator==(const TerminalStyle&) const = default;
};

TerminalStyle terminal_style(uint8_t attr, ColourMode mode);

// PC colour number (blue = 1, red = 4) to the terminal's (red = 1, blue = 4):
// bits 0 and 2 swap, the intensity bit stays.
constexpr int pc_to_ansi(int pc) { return (pc & 0x0A) | ((pc & 0x01) << 2) | ((pc & 0x04) >> 2); }

// How many colour pairs a mode uses (pair 0 included) and the foreground and
// background of each, for init_pair.
int pair_count(ColourMode mode);
struct PairColours {
  int16_t fg, bg;
  bool operator==(const PairColours&) const = default;
};
PairColours pair_colours(int pair, ColourMode mode);

}  // namespace glean
