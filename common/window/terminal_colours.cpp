/*
 * Translates a PC attribute byte into a terminal colour pair and video flags, and a pair number
 * back into the two colours it is initialised with. pair_colours undoes the XOR and bit layout
 * that terminal_style applies, so the two have to change together, within the range pair_count
 * gives. Mono mode leaves the pair at 0 and expresses the attribute in video flags alone.
 */
#include "common/window/terminal_colours.h"

namespace glean {
namespace {

constexpr uint8_t kBlink = 0x80;
constexpr uint8_t kBright = 0x08;
// The attribute that lands on pair 0 (the terminal's default colours).
constexpr uint8_t kDefault = 0x07;

uint8_t blink_flag(uint8_t attr) { return attr & kBlink ? video::blink : 0; }

TerminalStyle mono_style(uint8_t attr) {
  const int background = (attr >> 4) & 0x07;
  const int foreground = attr & 0x07;
  const bool bright = attr & kBright;
  uint8_t v = blink_flag(attr);
  if (background != 0)
    v |= video::reverse;
  else if (foreground == 0)
    v |= bright ? video::dim : video::invisible;
  else if (foreground == 1)
    v |= video::underline;
  // Bright black on black is already dim, so bold is kept off it. Attribute 0x09 gets both
  // underline and bold.
  if (bright && !(background == 0 && foreground == 0)) v |= video::bold;
  return {0, v};
}

}  // namespace

ColourMode choose_colour_mode(int colours, int pairs) {
  if (colours >= 16 && pairs >= 128) return ColourMode::colour16;
  if (colours >= 8 && pairs >= 64) return ColourMode::colour8;
  return ColourMode::mono;
}

TerminalStyle terminal_style(uint8_t attr, ColourMode mode) {
  switch (mode) {
    case ColourMode::colour16:
      return {static_cast<int16_t>((attr & 0x7F) ^ kDefault), blink_flag(attr)};
    case ColourMode::colour8: {
      // Attribute 0x1E: background 1 moves down to bit 3, giving 0x0E, and the XOR makes that pair
      // 9. The bright bit has no room in the pair and becomes bold.
      const int low = ((attr >> 1) & 0x38) | (attr & 0x07);  // background 3 bits, foreground 3 bits
      return {static_cast<int16_t>(low ^ kDefault),
              static_cast<uint8_t>(blink_flag(attr) | (attr & kBright ? video::bold : 0))};
    }
    case ColourMode::mono: break;
  }
  return mono_style(attr);
}

int pair_count(ColourMode mode) {
  switch (mode) {
    case ColourMode::colour16: return 128;
    case ColourMode::colour8: return 64;
    case ColourMode::mono: break;
  }
  return 0;
}

PairColours pair_colours(int pair, ColourMode mode) {
  if (mode == ColourMode::colour16) {
    const int attr = pair ^ kDefault;
    return {static_cast<int16_t>(pc_to_ansi(attr & 0x0F)),
            static_cast<int16_t>(pc_to_ansi((attr >> 4) & 0x07))};
  }
  const int low = pair ^ kDefault;
  return {static_cast<int16_t>(pc_to_ansi(low & 0x07)),
          static_cast<int16_t>(pc_to_ansi((low >> 3) & 0x07))};
}

}  // namespace glean
