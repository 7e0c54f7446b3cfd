#pragma once
// The Display on a real terminal, through ncursesw: the alternate screen, CP437
// as Unicode look-alikes (or ASCII and line drawing without UTF-8), PC
// attributes as colours, keys decoded into PC key codes, the mouse's buttons as
// Enter and Esc. Only changed rows are repainted, and while the processor
// streams its log at most about 30 times a second. The terminal is restored on
// every way out: stop(), the destructor, and an emergency restore for crash
// signals and std::terminate.
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "common/window/display.h"
#include "common/window/headless_display.h"
#include "common/window/key_decoder.h"
#include "common/window/terminal_colours.h"

struct screen;  // ncurses' SCREEN

namespace glean {

class TerminalDisplay : public Display {
 public:
  // The display for the terminal on in/out, or nullptr when the terminal has
  // no usable description (unknown TERM). Nothing is sent to the terminal
  // before start().
  static std::unique_ptr<TerminalDisplay> open(FILE* in = stdin, FILE* out = stdout);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // False once ncurses failed to start: the display then acts headless.
  bool is_terminal() const override { return !failed_; }
  bool monochrome() const override { return mode_ == ColourMode::mono; }
  void set_bright_backgrounds(bool on) override { bright_backgrounds_ = on; }
  void start() override;
  void stop() override;
  int shown_rows() const override;
  void follow_terminal_rows() override { follow_rows_ = true; }
  void present(const Screen& screen, bool streaming) override;
  KeyCode read_key(int64_t timeout_ms) override;
  void drain_keys() override;
  void beep() override;
  int64_t now_ms() override;
  void error_text(std::string_view text) override;

 private:
  TerminalDisplay(FILE* in, FILE* out, ColourMode mode);

  void set_up_input();
  void set_up_colours();
  bool set_up_bright_backgrounds();
  void set_up_mouse();
  void prepare_emergency_restore();
  void install_crash_handlers();
  void remove_crash_handlers();

  void apply_resize();
  void draw(const Screen& screen);
  void draw_row(const Screen& screen, int row, int cols);
  void draw_notice(int row);
  void place_cursor(const Cursor& cursor, int rows, int cols, int notice_row);

  // Reads one input from ncurses without waiting and feeds the decoder;
  // false when there was none.
  bool read_input();
  void read_mouse();
  KeyCode terminal_gone();

  FILE* in_;
  FILE* out_;
  int in_fd_, out_fd_;
  ColourMode mode_;                          // what the window layer was told
  ColourMode draw_mode_ = ColourMode::mono;  // what the terminal accepted
  bool utf8_ = false;
  bool failed_ = false;
  bool running_ = false;
  bool mouse_ = false;
  bool bright_backgrounds_ = false;
  bool follow_rows_ = false;
  ::screen* term_ = nullptr;
  HeadlessDisplay headless_;  // before start() and after a failed start
  KeyDecoder decoder_;

  // What the terminal shows, to repaint only changed rows.
  Screen shown_;
  // The Screen of a streaming present() left out by the rate limit, drawn
  // before a key wait and at stop().
  const Screen* skipped_ = nullptr;
  bool full_repaint_ = true;
  int cursor_state_ = -1;  // curs_set value last sent
  int64_t next_refresh_ms_ = 0;
  int empty_reads_ = 0;

  // ncurses attributes and colour pair of every PC attribute.
  std::array<unsigned long, 256> video_{};
  std::array<int16_t, 256> pair_{};
  std::array<bool, 256> invisible_{};

  std::string saved_ctype_;
  std::string exit_clear_;  // sent after endwin where there is no alternate screen
  struct sigaction saved_winch_ {};
  std::array<struct sigaction, 5> saved_crash_{};
  std::terminate_handler saved_terminate_ = nullptr;
};

}  // namespace glean
