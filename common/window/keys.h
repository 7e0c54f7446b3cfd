#pragma once
// 16-bit PC key codes: scan code * 256 + character code.
#include <cstdint>

namespace glean {

using KeyCode = uint16_t;

namespace key {
constexpr KeyCode none = 0;
constexpr KeyCode f1 = 0x3B00, f2 = 0x3C00, f3 = 0x3D00, f4 = 0x3E00, f5 = 0x3F00, f6 = 0x4000,
                  f7 = 0x4100, f8 = 0x4200, f9 = 0x4300, f10 = 0x4400;
constexpr KeyCode esc = 0x011B;
constexpr KeyCode enter = 0x1C0D;
constexpr KeyCode ctrl_enter = 0x1C0A;
constexpr KeyCode tab = 0x0F09;
constexpr KeyCode shift_tab = 0x0F00;
constexpr KeyCode backspace = 0x0E08;
constexpr KeyCode up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00;
constexpr KeyCode home = 0x4700, end = 0x4F00, pgup = 0x4900, pgdn = 0x5100;
constexpr KeyCode ins = 0x5200, del = 0x5300;
constexpr KeyCode alt_x = 0x2D00;
constexpr KeyCode ctrl_c = 0x2E03;
constexpr KeyCode ctrl_y = 0x1519;

// The character part of a key code (0 for extended keys such as F1).
constexpr char ascii(KeyCode k) { return static_cast<char>(k & 0xFF); }
}  // namespace key

}  // namespace glean
