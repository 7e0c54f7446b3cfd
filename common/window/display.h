#pragma once
// The backend of the text-window layer: shows a Screen and delivers keys.
// Implementations: TerminalDisplay (ncursesw), HeadlessDisplay, ScriptedDisplay.
#include <cstdint>
#include <string_view>

#include "common/screen/screen.h"
#include "common/window/keys.h"

namespace glean {

class Display {
 public:
  virtual ~Display() = default;

  // True for a real full-screen terminal (console lines are then kept and
  // written to the normal screen after the terminal is restored).
  virtual bool is_terminal() const = 0;
  // A monochrome screen: the window layer maps every attribute it writes.
  virtual bool monochrome() const { return false; }

  // Show a background of 8-F as the bright colour instead of blinking ("ice
  // colours"), where the terminal can; called before start().
  virtual void set_bright_backgrounds(bool) {}

  // Enter and leave full-screen mode. stop() must be safe to call twice.
  virtual void start() {}
  virtual void stop() {}

  // The rows of the Screen the display shows: kScreenRows, or fewer on a
  // shorter terminal.
  virtual int shown_rows() const { return kScreenRows; }
  // For a program that lays its screen out in shown_rows() rows (the
  // viewer): a terminal that is only short gets no notice that 80x25 is
  // needed, and a wait for a key ends with key::none when the terminal's size
  // changed, so the program can lay it out again.
  virtual void follow_terminal_rows() {}

  // Show the Screen. `streaming` is set for output made while the processor
  // streams its log: the display may then refresh at a limited rate.
  virtual void present(const Screen& screen, bool streaming) = 0;

  // The next key, waiting at most timeout_ms (negative: no limit). Returns
  // key::none when the time ran out or a signal arrived (see signals.h).
  virtual KeyCode read_key(int64_t timeout_ms) = 0;
  // Discard every key typed ahead.
  virtual void drain_keys() = 0;
  virtual void beep() = 0;
  // Milliseconds on a monotonic clock (virtual in tests).
  virtual int64_t now_ms() = 0;

  // The text of an error box, for displays that show nothing (cron runs).
  virtual void error_text(std::string_view) {}
};

}  // namespace glean
