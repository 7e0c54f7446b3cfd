#pragma once
// The window stack: rectangular windows opened by their corners on the Screen.
// Opening saves what a window covers, closing the top window puts it back
// (shadow included). Text output goes into the active (top) window; with no
// window open it is dropped.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/screen/screen.h"

namespace glean {

// Frame types.
namespace frame {
constexpr int single = 0;
constexpr int double_line = 1;
constexpr int single_h_double_v = 2;
constexpr int double_h_single_v = 3;
constexpr int half_block = 4;
constexpr int none = 5;
}  // namespace frame

// Draw text on the Screen at an absolute position, raw (no control codes),
// clipped at the screen's edge.
void draw_text(Screen& screen, int row, int col, std::string_view text, uint8_t attr);

struct Window {
  int row0, col0, row1, col1;  // outer corners, frame included
  int frame_type;
  uint8_t frame_attr, attr;
  // Interior, screen coordinates.
  int top, left, bottom, right;
  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
  // Window cursor, relative to the interior. col may equal width() while a
  // wrap is pending after the last column was written.
  int cur_row = 0, cur_col = 0;
  uint8_t text_attr;
  int16_t help_category = 0;
  bool shadow = false;
  struct SavedCell {
    int row, col;
    Cell cell;
  };
  std::vector<Cell> saved;              // cells under the window, row by row
  std::vector<SavedCell> shadow_saved;  // cells under the shadow
  Cursor cursor_before;
};

class WindowStack {
 public:
  explicit WindowStack(Screen& screen) : screen_(screen) {}

  // Monochrome display: every attribute written is mapped (mono_attr).
  void set_monochrome(bool mono) { mono_ = mono; }
  // Called for BEL in TTY output.
  void set_beep(std::function<void()> beep) { beep_ = std::move(beep); }

  // Opens a window on top; false (with last_error()) when the corners do not
  // make a window on the screen.
  bool open(int row0, int col0, int row1, int col1, int frame_type, uint8_t frame_attr,
            uint8_t attr);
  // Closes the top window and restores what it covered; false when none.
  bool close();
  // The kit's text for the latest failure ("Invalid coordinates", ...).
  const std::string& last_error() const { return last_error_; }

  // The fill character of windows opened from now on (normally a blank).
  void set_fill(uint8_t ch) { fill_ = ch; }
  uint8_t fill() const { return fill_; }

  // Attribute 0x08 on the row below and the two columns to the right.
  void add_shadow();
  // A title centred in the top frame line.
  void title(std::string_view text, uint8_t attr);

  // Text at an interior position, raw, clipped at the interior; the cursor
  // does not move.
  void print_at(int row, int col, std::string_view text, uint8_t attr);
  void print_centred(int row, std::string_view text, uint8_t attr);
  // The text's last character lands on end_col.
  void print_right(int row, int end_col, std::string_view text, uint8_t attr);

  // TTY output at the window cursor in the text attribute: CR, LF, TAB (next
  // multiple of 8), BS and BEL act, ESC 'A' attr switches the text attribute;
  // wraps at the right edge and scrolls the interior.
  void put(std::string_view text);
  // Text at the window cursor as put() writes it, wrapping and scrolling, but
  // every byte is a character: none acts as a control. For values that come
  // from outside (a caller's name), which must not move the cursor, beep or
  // switch the colour.
  void put_text(std::string_view text);
  // Formatted output (printf semantics), at most 255 characters, through put().
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void set_text_attr(uint8_t attr);
  // Window cursor, interior-relative; the screen cursor follows it.
  void move_cursor(int row, int col);
  // Fill the interior with blanks in its attribute; cursor to the top left.
  void clear();

  // Help categories. set_help_category makes a category current and stores it
  // with the top window; closing a window makes the category stored with the
  // window below current again (when not 0). set_current_help_category (the
  // form's per-field category) changes only the current one.
  void set_help_category(int16_t category);
  void set_current_help_category(int16_t category) { help_category_ = category; }
  int16_t help_category() const { return help_category_; }

  size_t depth() const { return stack_.size(); }
  const Window* active() const { return stack_.empty() ? nullptr : &stack_.back(); }

 private:
  uint8_t map(uint8_t attr) const;
  void set_cell(int row, int col, uint8_t ch, uint8_t attr);
  void draw_frame(const Window& w);
  void sync_cursor();

  Screen& screen_;
  std::vector<Window> stack_;
  uint8_t fill_ = ' ';
  bool mono_ = false;
  std::string last_error_;
  int16_t help_category_ = 0;
  std::function<void()> beep_;
};

}  // namespace glean
