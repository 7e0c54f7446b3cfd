#pragma once
// TTY output: text written at a cursor into a rectangle of the Screen, with
// CR, LF, TAB, BS and BEL acting as on a DOS console, wrapping at the right
// edge and scrolling the rectangle at the bottom. The window stack writes a
// window's text this way and the console writes its lines onto the whole
// screen; the rules say where the two differ.
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/screen/screen.h"

namespace glean {

struct TtyRect {
  int top, left, height, width;  // screen coordinates of the top left cell
};

struct TtyRules {
  // After the last column the wrap waits for the next printable character (a
  // window); otherwise it happens at once (the console).
  bool pending_wrap;
  // TAB writes blanks up to the next multiple of 8 (the console); otherwise it
  // only moves the cursor there (a window).
  bool tab_writes_blanks;
  // ESC 'A' attr switches the pen's attribute and other ESC commands are
  // skipped (a window); otherwise ESC is a character like any other.
  bool escapes;
  // Characters take the pen's attribute (a window); otherwise they keep the
  // attribute of the cell they land on (the console).
  bool writes_attr;
  // Every attribute written is mapped for a monochrome display.
  bool mono;
  // The attribute of the blank row a scroll opens at the bottom.
  uint8_t scroll_attr;
};

// Where the next character goes, relative to the rectangle, and its
// attribute. col may equal the width while a wrap is pending.
struct TtyPen {
  int row = 0, col = 0;
  uint8_t attr = 0x07;
};

// Writes `text` at the pen, which moves on; BEL calls `bell` when it is set.
void tty_write(Screen& screen, const TtyRect& rect, const TtyRules& rules, TtyPen& pen,
               std::string_view text, const std::function<void()>& bell = {});
// The same with every byte a character: none of them acts as a control (for
// text from outside, such as a caller's name).
void tty_write_text(Screen& screen, const TtyRect& rect, const TtyRules& rules, TtyPen& pen,
                    std::string_view text);

}  // namespace glean
