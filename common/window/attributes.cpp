#include "common/window/attributes.h"

namespace glean {

uint8_t mono_attr(uint8_t attr) {
  const uint8_t blink = attr & 0x80;
  const uint8_t bright = attr & 0x08;
  const uint8_t background = (attr >> 4) & 0x07;
  const uint8_t foreground = attr & 0x07;
  if (background != 0) return 0x70 | blink;           // reverse video
  if (foreground == 0) return bright | blink;         // invisible, or the dim shadow
  if (foreground == 1) return 0x01 | bright | blink;  // underline
  return 0x07 | bright | blink;
}

}  // namespace glean
