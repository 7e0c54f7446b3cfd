/*
 * Wires windows and keyboard to one shared screen and brackets the program between display start
 * and stop. Only the first finish() acts, so the destructor's finish(0) cannot replace an earlier
 * exit code.
 */
#include "common/window/kit.h"

#include <algorithm>

namespace glean {
namespace {

constexpr uint8_t kErrorAttr = 0x4F;
constexpr std::string_view kErrorTitle = "[ Error ]";

}  // namespace

Kit::Kit(Display& d, FILE* out, FILE* err)
    : display(d), console(out, err), windows(screen), keys(d, screen) {
  windows.set_monochrome(d.monochrome());
  windows.set_beep([this] { display.beep(); });
}

Kit::~Kit() { finish(0); }

void Kit::start_full_screen() {
  if (started_) return;
  started_ = true;
  display.start();
  if (display.is_terminal()) console.attach(&screen);
}

void Kit::finish(int exit_code) {
  if (finished_) return;
  finished_ = true;
  if (started_) display.stop();
  console.finish(exit_code);
}

void Kit::error_box(std::string_view text) {
  display.error_text(text);
  const int width = std::min<int>(text.size(), kScreenCols - 4) + 4;
  const int cursor_row = screen.cursor.row;
  // Three rows must fit: cursor row 20 gives rows 22 to 24, the last ones; row 21 moves the box up
  // to 17 to 19.
  const int top = cursor_row > 20 ? cursor_row - 4 : cursor_row + 2;
  const int left = std::clamp(screen.cursor.col, 0, kScreenCols - width);
  const Cursor before = screen.cursor;
  if (!windows.open(top, left, top + 2, left + width - 1, frame::single, kErrorAttr, kErrorAttr))
    return;
  windows.title(kErrorTitle, kErrorAttr);
  windows.print_at(0, 1, text, kErrorAttr);
  // Put back before the wait, since get_key presents the screen with this cursor.
  screen.cursor = before;
  display.beep();
  keys.get_key();
  windows.close();
  screen.cursor = before;
}

}  // namespace glean
