#pragma once
// PC text attributes: background in the high nibble (bit 7 blinks), foreground
// in the low nibble.
#include <cstdint>

namespace glean {

// The monochrome equivalent of a colour attribute: a light background becomes
// reverse video (0x70), a blue foreground on black underline (0x01), any other
// foreground normal (0x07); intensity and blink are kept, black on black stays
// invisible and the shadow 0x08 stays dim.
uint8_t mono_attr(uint8_t attr);

}  // namespace glean
