/*
 * Plays text into a rectangle of the screen byte by byte: control bytes are acted on where the
 * rules allow, the rest are stored as cells. A TtyWriter lives for one call and works on the
 * caller's pen by reference, so position and attribute carry over to the next call. Running past
 * the right edge leads to newline(), the one place that scrolls.
 */
#include "common/window/tty.h"

#include <algorithm>

#include "common/window/attributes.h"

namespace glean {
namespace {

constexpr int kTabStop = 8;

class TtyWriter {
 public:
  TtyWriter(Screen& screen, const TtyRect& rect, const TtyRules& rules, TtyPen& pen)
      : screen_(screen), rect_(rect), rules_(rules), pen_(pen) {}

  void put(uint8_t ch) {
    if (pen_.col >= rect_.width) newline();  // the wrap left pending
    Cell& cell = screen_.at(rect_.top + pen_.row, rect_.left + pen_.col);
    cell.ch = ch;
    if (rules_.writes_attr) cell.attr = map(pen_.attr);
    ++pen_.col;
    if (!rules_.pending_wrap && pen_.col >= rect_.width) newline();
  }

  void tab() {
    const int from = std::min(pen_.col, rect_.width);
    // From col 10 in a rectangle 12 wide the stop is 16: blanks, if wanted, fill 10 and 11, then
    // the pen wraps at once, even under pending_wrap.
    const int stop = (from / kTabStop + 1) * kTabStop;
    if (rules_.tab_writes_blanks)
      for (int c = from; c < std::min(stop, rect_.width); ++c)
        screen_.at(rect_.top + pen_.row, rect_.left + c).ch = ' ';
    pen_.col = stop;
    if (pen_.col >= rect_.width) newline();
  }

  void backspace() {
    // With a wrap pending at col 80 of 80 this gives 79, the last column, and cancels the wrap.
    if (pen_.col > 0) pen_.col = std::min(pen_.col, rect_.width) - 1;
  }

  void newline() {
    pen_.col = 0;
    if (++pen_.row < rect_.height) return;
    pen_.row = rect_.height - 1;
    // Rows move up from the top down, so each is read before it is overwritten. A height of 1
    // copies nothing and only blanks the row.
    for (int r = 1; r < rect_.height; ++r)
      for (int c = 0; c < rect_.width; ++c)
        screen_.at(rect_.top + r - 1, rect_.left + c) = screen_.at(rect_.top + r, rect_.left + c);
    const Cell blank{' ', map(rules_.scroll_attr)};
    for (int c = 0; c < rect_.width; ++c)
      screen_.at(rect_.top + rect_.height - 1, rect_.left + c) = blank;
  }

 private:
  uint8_t map(uint8_t attr) const { return rules_.mono ? mono_attr(attr) : attr; }

  Screen& screen_;
  const TtyRect& rect_;
  const TtyRules& rules_;
  TtyPen& pen_;
};

}  // namespace

void tty_write(Screen& screen, const TtyRect& rect, const TtyRules& rules, TtyPen& pen,
               std::string_view text, const std::function<void()>& bell) {
  TtyWriter out(screen, rect, rules, pen);
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char ch = text[i];
    switch (ch) {
      case '\r': pen.col = 0; break;
      case '\n': out.newline(); break;
      case '\t': out.tab(); break;
      case '\b': out.backspace(); break;
      case '\a':
        if (bell) bell();
        break;
      // An 'A' whose attribute byte is missing at the end of the text falls to the skipping
      // branch; nothing is remembered for the next call.
      case 0x1B:
        if (!rules.escapes) {
          out.put(ch);
        } else if (i + 2 < text.size() && text[i + 1] == 'A') {
          pen.attr = static_cast<uint8_t>(text[i + 2]);
          i += 2;
        } else {
          ++i;  // another command: skipped
        }
        break;
      default: out.put(ch);
    }
  }
}

void tty_write_text(Screen& screen, const TtyRect& rect, const TtyRules& rules, TtyPen& pen,
                    std::string_view text) {
  TtyWriter out(screen, rect, rules, pen);
  for (const char ch : text) out.put(static_cast<uint8_t>(ch));
}

}  // namespace glean
