/*
 * Keeps a stack of windows that draw straight into one shared Screen. open() saves the cells it is
 * about to cover and close() puts them back, so windows come off in reverse order and output goes
 * to the top one only. Text takes one of two routes: the print functions clip at the text area and
 * leave the cursor alone, while put() and its relatives run through the TTY writer and move it.
 * The window's own cursor is relative to its text area, and sync_cursor() copies it to the screen.
 */
#include "common/window/windows.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "common/window/attributes.h"
#include "common/window/tty.h"

namespace glean {
namespace {

// Frame bytes: top-left, top, top-right, left, right, bottom-left, bottom,
// bottom-right.
struct FrameChars {
  uint8_t tl, top, tr, left, right, bl, bottom, br;
};
// Indexed directly by frame_type, so the order here has to match the frame constants.
constexpr FrameChars kFrames[] = {
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},  // single
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},  // double
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD},  // single horizontal, double vertical
    {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE},  // double horizontal, single vertical
    {0xDC, 0xDC, 0xDC, 0xDB, 0xDB, 0xDF, 0xDF, 0xDF},  // half blocks
};

constexpr uint8_t kShadowAttr = 0x08;
constexpr int kFormatLimit = 255;

}  // namespace

void draw_text(Screen& screen, int row, int col, std::string_view text, uint8_t attr) {
  if (row < 0 || row >= kScreenRows) return;
  for (unsigned char ch : text) {
    if (col >= kScreenCols) break;
    // Columns left of the screen are counted but not drawn: "ABCD" at col -2 shows "CD" from
    // column 0. The attribute is stored as given, without the mono mapping that set_cell applies.
    if (col >= 0) screen.at(row, col) = Cell{ch, attr};
    ++col;
  }
}

uint8_t WindowStack::map(uint8_t attr) const { return mono_ ? mono_attr(attr) : attr; }

void WindowStack::set_cell(int row, int col, uint8_t ch, uint8_t attr) {
  if (Screen::contains(row, col)) screen_.at(row, col) = Cell{ch, map(attr)};
}

bool WindowStack::open(int row0, int col0, int row1, int col1, int frame_type, uint8_t frame_attr,
                       uint8_t attr) {
  const bool framed = frame_type >= frame::single && frame_type < frame::none;
  const bool inside = row0 >= 0 && col0 >= 0 && row1 < kScreenRows && col1 < kScreenCols &&
                      row0 <= row1 && col0 <= col1;
  // Corners are inclusive, so a difference of 2 is the least that leaves a text cell inside the
  // frame: rows 5 to 7 keep row 6.
  const bool room = !framed || (row1 - row0 >= 2 && col1 - col0 >= 2);
  if (!inside || !room || frame_type < 0 || frame_type > frame::none) {
    last_error_ = "Invalid coordinates";
    return false;
  }
  Window w{};
  w.row0 = row0, w.col0 = col0, w.row1 = row1, w.col1 = col1;
  w.frame_type = frame_type;
  w.frame_attr = frame_attr;
  w.attr = attr;
  const int border = framed ? 1 : 0;
  w.top = row0 + border, w.left = col0 + border, w.bottom = row1 - border, w.right = col1 - border;
  w.text_attr = attr;
  w.cursor_before = screen_.cursor;
  // Saved row by row before anything is drawn; close() reads the cells back in the same order.
  w.saved.reserve((row1 - row0 + 1) * (col1 - col0 + 1));
  for (int r = row0; r <= row1; ++r)
    for (int c = col0; c <= col1; ++c) w.saved.push_back(screen_.at(r, c));
  for (int r = w.top; r <= w.bottom; ++r)
    for (int c = w.left; c <= w.right; ++c) set_cell(r, c, fill_, attr);
  if (framed) draw_frame(w);
  stack_.push_back(std::move(w));
  // Needs the new window on the stack, since it places the cursor from the top entry.
  sync_cursor();
  last_error_.clear();
  return true;
}

void WindowStack::draw_frame(const Window& w) {
  const FrameChars& f = kFrames[w.frame_type];
  const uint8_t a = w.frame_attr;
  set_cell(w.row0, w.col0, f.tl, a);
  set_cell(w.row0, w.col1, f.tr, a);
  set_cell(w.row1, w.col0, f.bl, a);
  set_cell(w.row1, w.col1, f.br, a);
  for (int c = w.col0 + 1; c < w.col1; ++c) {
    set_cell(w.row0, c, f.top, a);
    set_cell(w.row1, c, f.bottom, a);
  }
  for (int r = w.row0 + 1; r < w.row1; ++r) {
    set_cell(r, w.col0, f.left, a);
    set_cell(r, w.col1, f.right, a);
  }
}

bool WindowStack::close() {
  if (stack_.empty()) {
    last_error_ = "No active window";
    return false;
  }
  Window& w = stack_.back();
  // Shadow cells lie outside the window's rectangle, so this restore and the next never touch the
  // same cell.
  for (auto it = w.shadow_saved.rbegin(); it != w.shadow_saved.rend(); ++it)
    screen_.at(it->row, it->col) = it->cell;
  size_t i = 0;
  for (int r = w.row0; r <= w.row1; ++r)
    for (int c = w.col0; c <= w.col1; ++c) screen_.at(r, c) = w.saved[i++];
  // Only the position comes back; the cursor's visibility stays as it is.
  screen_.cursor.row = w.cursor_before.row;
  screen_.cursor.col = w.cursor_before.col;
  stack_.pop_back();
  // A window that never set a category has 0, and then the current one stays in force.
  if (!stack_.empty() && stack_.back().help_category != 0)
    help_category_ = stack_.back().help_category;
  return true;
}

void WindowStack::add_shadow() {
  if (stack_.empty()) return;
  Window& w = stack_.back();
  if (w.shadow) return;
  w.shadow = true;
  // The whole cell is saved but only its attribute changes, so the character under the shadow
  // remains. Cells off the screen are neither saved nor shaded.
  auto shade = [&](int r, int c) {
    if (!Screen::contains(r, c)) return;
    w.shadow_saved.push_back({r, c, screen_.at(r, c)});
    screen_.at(r, c).attr = map(kShadowAttr);
  };
  // The shadow is shifted one row down and two columns right. For a window from (5,10) to (10,30)
  // it covers rows 6 to 10 at columns 31 and 32, then row 11 from column 12 to 32.
  for (int r = w.row0 + 1; r <= w.row1; ++r) {
    shade(r, w.col1 + 1);
    shade(r, w.col1 + 2);
  }
  for (int c = w.col0 + 2; c <= w.col1 + 2; ++c) shade(w.row1 + 1, c);
}

void WindowStack::title(std::string_view text, uint8_t attr) {
  if (stack_.empty()) return;
  const Window& w = stack_.back();
  if (w.frame_type == frame::none) return;
  const int outer = w.col1 - w.col0 + 1;
  // Two columns are held back so that the corners survive. With an outer width of 20, a
  // 4-character title starts 8 columns in and a long one is cut to 18.
  const int len = std::min<int>(text.size(), outer - 2);
  const int col = w.col0 + (outer - len) / 2;
  for (int i = 0; i < len; ++i) set_cell(w.row0, col + i, static_cast<uint8_t>(text[i]), attr);
}

void WindowStack::print_at(int row, int col, std::string_view text, uint8_t attr) {
  if (stack_.empty()) return;
  const Window& w = stack_.back();
  if (row < 0 || row >= w.height()) return;
  for (unsigned char ch : text) {
    if (col >= w.width()) break;
    if (col >= 0) set_cell(w.top + row, w.left + col, ch, attr);
    ++col;
  }
}

void WindowStack::print_centred(int row, std::string_view text, uint8_t attr) {
  if (stack_.empty()) return;
  const int width = stack_.back().width();
  const int len = static_cast<int>(text.size());
  // Width 20 and 5 characters start at column 7, the spare column going to the right. Text too
  // long for the window starts at 0 and loses its end.
  print_at(row, len >= width ? 0 : (width - len) / 2, text, attr);
}

// end_col is the column of the last character: "123" ending at 9 starts at 7. Text too long for
// the space starts at a negative column, so it loses its beginning.
void WindowStack::print_right(int row, int end_col, std::string_view text, uint8_t attr) {
  print_at(row, end_col - static_cast<int>(text.size()) + 1, text, attr);
}

namespace {

// A window wraps when the next character comes, moves over TAB stops and
// takes ESC 'A' attribute switches.
TtyRules window_rules(const Window& w, bool mono) {
  return TtyRules{.pending_wrap = true,
                  .tab_writes_blanks = false,
                  .escapes = true,
                  .writes_attr = true,
                  .mono = mono,
                  .scroll_attr = w.attr};
}

}  // namespace

void WindowStack::put(std::string_view text) {
  if (stack_.empty()) return;
  Window& w = stack_.back();
  TtyPen pen{w.cur_row, w.cur_col, w.text_attr};
  tty_write(screen_, TtyRect{w.top, w.left, w.height(), w.width()}, window_rules(w, mono_), pen,
            text, beep_);
  w.cur_row = pen.row;
  w.cur_col = pen.col;
  // An ESC 'A' switch inside the text therefore lasts into later calls.
  w.text_attr = pen.attr;
  sync_cursor();
}

// Escapes are not interpreted here, so the pen's attribute cannot change and only the position is
// copied back.
void WindowStack::put_text(std::string_view text) {
  if (stack_.empty()) return;
  Window& w = stack_.back();
  TtyPen pen{w.cur_row, w.cur_col, w.text_attr};
  tty_write_text(screen_, TtyRect{w.top, w.left, w.height(), w.width()}, window_rules(w, mono_),
                 pen, text);
  w.cur_row = pen.row;
  w.cur_col = pen.col;
  sync_cursor();
}

void WindowStack::printf(const char* format, ...) {
  char buffer[kFormatLimit + 1];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the full length even when it cut the text: for 300 characters, the buffer
  // holds 255 and the view must stop there.
  put(std::string_view(buffer, std::min(n, kFormatLimit)));
}

// Affects text written from now on; clear() and the rows opened by scrolling keep using the
// window's own attr.
void WindowStack::set_text_attr(uint8_t attr) {
  if (!stack_.empty()) stack_.back().text_attr = attr;
}

void WindowStack::move_cursor(int row, int col) {
  if (stack_.empty()) return;
  Window& w = stack_.back();
  // A position outside the text area is ignored and the cursor stays where it was.
  if (row < 0 || row >= w.height() || col < 0 || col >= w.width()) return;
  w.cur_row = row;
  w.cur_col = col;
  sync_cursor();
}

void WindowStack::clear() {
  if (stack_.empty()) return;
  Window& w = stack_.back();
  // Clears with spaces, whereas open() fills with fill_.
  for (int r = w.top; r <= w.bottom; ++r)
    for (int c = w.left; c <= w.right; ++c) set_cell(r, c, ' ', w.attr);
  w.cur_row = w.cur_col = 0;
  sync_cursor();
}

void WindowStack::sync_cursor() {
  if (stack_.empty()) return;
  const Window& w = stack_.back();
  screen_.cursor.row = w.top + w.cur_row;
  // While a wrap is pending cur_col equals the width, so the cursor is shown on the last column
  // instead of on the frame.
  screen_.cursor.col = w.left + std::min(w.cur_col, w.width() - 1);
}

void WindowStack::set_help_category(int16_t category) {
  help_category_ = category;
  // Kept with the window too, so that closing one above it can bring the category back.
  if (!stack_.empty()) stack_.back().help_category = category;
}

}  // namespace glean
