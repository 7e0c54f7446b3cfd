#include "common/window/terminal_display.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "common/glyphs/glyphs.h"
#include "common/process/signals.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace glean {
namespace {

constexpr int64_t kRefreshIntervalMs = 33;  // about 30 refreshes a second while streaming
// Reads that find the terminal readable but return nothing, in a row, before
// the terminal counts as closed.
constexpr int kEmptyReadsLimit = 3;
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Set by SIGWINCH; looked at in present() (the processor reads no keys while
// it streams the log) and in read_key().
std::atomic<bool> g_resized{false};

extern "C" void note_resize(int) { g_resized.store(true, std::memory_order_relaxed); }

// What a crash handler needs to put the terminal back: it cannot reach the
// display object, so the display fills this in at start() and clears it at stop().
struct EmergencyRestore {
  std::atomic<bool> armed{false};
  int fd = -1;
  char reset[512];
  size_t reset_len = 0;
  termios modes{};
  bool have_modes = false;
  std::terminate_handler previous_terminate = nullptr;
};
EmergencyRestore g_emergency;

void emergency_restore() {
  if (!g_emergency.armed.exchange(false)) return;
  ssize_t ignored = write(g_emergency.fd, g_emergency.reset, g_emergency.reset_len);
  (void)ignored;
  if (g_emergency.have_modes) tcsetattr(g_emergency.fd, TCSANOW, &g_emergency.modes);
}

// SA_RESETHAND has put the default action back: raising again ends the
// process as the signal would have (with its core dump).
extern "C" void on_crash_signal(int sig) {
  emergency_restore();
  raise(sig);
}

void on_terminate() {
  emergency_restore();
  if (g_emergency.previous_terminate) g_emergency.previous_terminate();
  std::abort();
}

// A terminfo string capability, empty when the terminal has none.
std::string capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

bool has_colour_strings() {
  return (!capability("setaf").empty() && !capability("setab").empty()) ||
         (!capability("setf").empty() && !capability("setb").empty()) || !capability("scp").empty();
}

attr_t curses_video(uint8_t flags) {
  struct Flag {
    uint8_t ours;
    attr_t theirs;
  };
  static constexpr Flag kFlags[] = {
      {video::bold, A_BOLD},           {video::blink, A_BLINK}, {video::reverse, A_REVERSE},
      {video::underline, A_UNDERLINE}, {video::dim, A_DIM},     {video::invisible, A_INVIS},
  };
  attr_t a = A_NORMAL;
  for (const Flag& f : kFlags)
    if (flags & f.ours) a |= f.theirs;
  return a;
}

bool over_ssh() { return std::getenv("SSH_CONNECTION") || std::getenv("SSH_TTY"); }

}  // namespace

std::unique_ptr<TerminalDisplay> TerminalDisplay::open(FILE* in, FILE* out) {
  // Read the terminal's description only: newterm() would change the tty
  // modes at once, and console lines still go straight out until start().
  int error = 0;
  if (setupterm(nullptr, fileno(out), &error) != OK) return nullptr;
  const ColourMode mode = has_colour_strings()
                              ? choose_colour_mode(tigetnum(const_cast<char*>("colors")),
                                                   tigetnum(const_cast<char*>("pairs")))
                              : ColourMode::mono;
  del_curterm(set_curterm(nullptr));
  return std::unique_ptr<TerminalDisplay>(new TerminalDisplay(in, out, mode));
}

TerminalDisplay::TerminalDisplay(FILE* in, FILE* out, ColourMode mode)
    : in_(in),
      out_(out),
      in_fd_(fileno(in)),
      out_fd_(fileno(out)),
      mode_(mode),
      decoder_(escape_delay_ms(std::getenv("ESCDELAY"), over_ssh())) {}

TerminalDisplay::~TerminalDisplay() {
  skipped_ = nullptr;  // the Screen may be gone already
  stop();
}

void TerminalDisplay::start() {
  if (running_ || failed_) return;
  // Our handlers first: ncurses then leaves INT, TERM and WINCH to us, and
  // each only sets a flag that the program looks at.
  install_signal_handlers();
  struct sigaction winch {};
  winch.sa_handler = note_resize;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, &saved_winch_);

  // LC_CTYPE only: wide characters for ncurses, while number formatting in the
  // files the programs write stays that of the C locale.
  saved_ctype_ = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  g_emergency.have_modes = tcgetattr(out_fd_, &g_emergency.modes) == 0;

  use_tioctl(TRUE);  // the window's size, even where LINES and COLUMNS are exported
  term_ = newterm(nullptr, out_, in_);
  if (term_ == nullptr) {
    failed_ = true;
    sigaction(SIGWINCH, &saved_winch_, nullptr);
    std::setlocale(LC_CTYPE, saved_ctype_.c_str());
    return;
  }
  set_term(term_);
  set_up_input();
  set_up_colours();
  set_up_mouse();
  prepare_emergency_restore();
  install_crash_handlers();

  g_resized.store(false);
  full_repaint_ = true;
  cursor_state_ = -1;
  next_refresh_ms_ = 0;
  empty_reads_ = 0;
  decoder_.clear();
  running_ = true;
}

void TerminalDisplay::set_up_input() {
  raw();  // Ctrl-C, Ctrl-S, Ctrl-Z arrive as keys
  noecho();
  nonl();  // Enter arrives as ^M, so it differs from Ctrl-Enter (^J)
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);  // waits are ours (poll), reads never block
  // The escape delay is the decoder's; ncurses only matches the sequences
  // that have fully arrived.
  set_escdelay(0);
}

void TerminalDisplay::set_up_colours() {
  draw_mode_ = ColourMode::mono;
  if (mode_ != ColourMode::mono && has_colors() && start_color() == OK) {
    // Not use_default_colors(): PC black must be black, whatever the
    // terminal's own background.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    const ColourMode accepted = choose_colour_mode(COLORS, COLOR_PAIRS);
    draw_mode_ = accepted == ColourMode::colour16 ? mode_ : accepted;
    if (bright_backgrounds_ && draw_mode_ == ColourMode::colour16 && set_up_bright_backgrounds())
      return;
    for (int pair = 1; pair < pair_count(draw_mode_); ++pair) {
      const PairColours c = pair_colours(pair, draw_mode_);
      init_pair(static_cast<short>(pair), c.fg, c.bg);
    }
  }
  for (int attr = 0; attr < 256; ++attr) {
    const TerminalStyle s = terminal_style(static_cast<uint8_t>(attr), draw_mode_);
    video_[attr] = curses_video(s.video & ~video::invisible);
    pair_[attr] = s.pair;
    // Drawn as blanks: A_INVIS is missing on many terminals.
    invisible_[attr] = s.video & video::invisible;
  }
}

// One pair for each of the 256 attributes (pair = attribute XOR 0x07, as in
// the 16-colour mode), the top bit a bright background instead of blink.
bool TerminalDisplay::set_up_bright_backgrounds() {
  if (COLOR_PAIRS < 256) return false;
  for (int attr = 0; attr < 256; ++attr) {
    const int pair = attr ^ 0x07;
    if (pair != 0)
      init_pair(static_cast<short>(pair), static_cast<short>(pc_to_ansi(attr & 0x0F)),
                static_cast<short>(pc_to_ansi(attr >> 4)));
    video_[attr] = A_NORMAL;
    pair_[attr] = static_cast<int16_t>(pair);
    invisible_[attr] = false;
  }
  return true;
}

void TerminalDisplay::set_up_mouse() {
  mouse_ = mousemask(BUTTON1_PRESSED | BUTTON3_PRESSED, nullptr) != 0 && ::has_mouse();
  mouseinterval(0);
}

// The reset sequences, from terminfo while ncurses has the terminal: normal
// video, cursor shown, keypad and mouse reports off, the normal screen back
// (cleared where there is no alternate screen).
void TerminalDisplay::prepare_emergency_restore() {
  const std::string leave_alternate = capability("rmcup");
  exit_clear_ = leave_alternate.empty() ? capability("clear") : std::string();
  std::string reset = capability("sgr0") + capability("cnorm") + capability("rmkx");
  if (mouse_) reset += "\033[?1000l\033[?1002l\033[?1006l";
  reset += leave_alternate.empty() ? exit_clear_ : leave_alternate;
  g_emergency.fd = out_fd_;
  g_emergency.reset_len = std::min(reset.size(), sizeof g_emergency.reset);
  std::memcpy(g_emergency.reset, reset.data(), g_emergency.reset_len);
}

void TerminalDisplay::install_crash_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_crash_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (size_t i = 0; i < std::size(kCrashSignals); ++i)
    sigaction(kCrashSignals[i], &sa, &saved_crash_[i]);
  saved_terminate_ = std::set_terminate(on_terminate);
  g_emergency.previous_terminate = saved_terminate_;
  g_emergency.armed.store(true);
}

void TerminalDisplay::remove_crash_handlers() {
  g_emergency.armed.store(false);
  std::set_terminate(saved_terminate_);
  for (size_t i = 0; i < std::size(kCrashSignals); ++i)
    sigaction(kCrashSignals[i], &saved_crash_[i], nullptr);
}

void TerminalDisplay::stop() {
  if (!running_) return;
  if (skipped_) draw(*skipped_);  // the final state, before the normal screen comes back
  running_ = false;
  remove_crash_handlers();
  if (mouse_) mousemask(0, nullptr);
  curs_set(1);
  endwin();
  if (!exit_clear_.empty()) {
    fwrite(exit_clear_.data(), 1, exit_clear_.size(), out_);
    fflush(out_);
  }
  delscreen(term_);
  term_ = nullptr;
  sigaction(SIGWINCH, &saved_winch_, nullptr);
  std::setlocale(LC_CTYPE, saved_ctype_.c_str());
}

void TerminalDisplay::present(const Screen& screen, bool streaming) {
  if (!running_) return;
  const bool resized = g_resized.load(std::memory_order_relaxed);
  if (resized) apply_resize();
  const int64_t now = now_ms();
  if (streaming && !resized && now < next_refresh_ms_) {
    skipped_ = &screen;
    return;
  }
  next_refresh_ms_ = now + kRefreshIntervalMs;
  draw(screen);
}

int TerminalDisplay::shown_rows() const {
  return running_ ? std::clamp(LINES, 1, kScreenRows) : kScreenRows;
}

void TerminalDisplay::apply_resize() {
  g_resized.store(false);
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resize_term(ws.ws_row, ws.ws_col);
  clearok(curscr, TRUE);
  werase(stdscr);
  full_repaint_ = true;
}

void TerminalDisplay::draw(const Screen& screen) {
  const int rows = std::min(LINES, kScreenRows);
  const int cols = std::min(COLS, kScreenCols);
  const bool small = (LINES < kScreenRows && !follow_rows_) || COLS < kScreenCols;
  // The notice takes the terminal's last row, or the row below the screen
  // when only the width is short.
  const int notice_row = !small ? -1 : LINES > kScreenRows ? kScreenRows : LINES - 1;
  for (int r = 0; r < rows; ++r) {
    if (r == notice_row) continue;
    const Cell* now = &screen.cells()[r * kScreenCols];
    const Cell* before = &shown_.cells()[r * kScreenCols];
    if (full_repaint_ || !std::equal(now, now + kScreenCols, before)) draw_row(screen, r, cols);
  }
  if (small && full_repaint_) draw_notice(notice_row);
  place_cursor(screen.cursor, rows, cols, notice_row);
  wnoutrefresh(stdscr);
  doupdate();
  shown_ = screen;
  full_repaint_ = false;
  skipped_ = nullptr;
}

void TerminalDisplay::draw_row(const Screen& screen, int row, int cols) {
  if (utf8_) {
    cchar_t line[kScreenCols];
    for (int c = 0; c < cols; ++c) {
      const Cell cell = screen.at(row, c);
      const wchar_t text[2] = {
          invisible_[cell.attr] ? L' ' : static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
      setcchar(&line[c], text, static_cast<attr_t>(video_[cell.attr]), pair_[cell.attr], nullptr);
    }
    mvadd_wchnstr(row, 0, line, cols);
    return;
  }
  chtype line[kScreenCols];
  for (int c = 0; c < cols; ++c) {
    const Cell cell = screen.at(row, c);
    const FallbackGlyph g = cp437_fallback(invisible_[cell.attr] ? ' ' : cell.ch);
    const chtype glyph = g.acs ? NCURSES_ACS(g.ch) : static_cast<unsigned char>(g.ch);
    line[c] = glyph | static_cast<chtype>(video_[cell.attr]) | COLOR_PAIR(pair_[cell.attr]);
  }
  mvaddchnstr(row, 0, line, cols);
}

void TerminalDisplay::draw_notice(int row) {
  char text[96];
  // How to get the rows too, within 80 columns.
  snprintf(text, sizeof text,
           " Screen needs 80x25; the terminal is %dx%d: resize -s 25 80, or set its size ", COLS,
           LINES);
  wmove(stdscr, row, 0);
  wclrtoeol(stdscr);
  wattr_on(stdscr, A_REVERSE, nullptr);
  mvwaddnstr(stdscr, row, 0, text, std::min<int>(COLS, static_cast<int>(std::strlen(text))));
  wattr_off(stdscr, A_REVERSE, nullptr);
}

void TerminalDisplay::place_cursor(const Cursor& cursor, int rows, int cols, int notice_row) {
  const bool shown = cursor.visible && cursor.row >= 0 && cursor.row < rows && cursor.col >= 0 &&
                     cursor.col < cols && cursor.row != notice_row;
  const int state = shown ? 1 : 0;
  if (state != cursor_state_) {
    curs_set(state);
    cursor_state_ = state;
  }
  leaveok(stdscr, shown ? FALSE : TRUE);
  if (shown) wmove(stdscr, cursor.row, cursor.col);
}

KeyCode TerminalDisplay::read_key(int64_t timeout_ms) {
  if (!running_) return headless_.read_key(timeout_ms);
  if (skipped_) draw(*skipped_);  // never wait for a key behind a stale screen
  const int64_t start = now_ms();
  for (;;) {
    if (decoder_.has_key()) return decoder_.take();
    if (pending_signal() != 0) return key::none;
    if (g_resized.load(std::memory_order_relaxed)) {
      apply_resize();
      draw(shown_);
      if (follow_rows_) return key::none;
    }
    // ncurses may hold input it read ahead while matching a key sequence.
    if (read_input()) continue;
    const int64_t now = now_ms();
    decoder_.expire(now);
    if (decoder_.has_key()) continue;
    int64_t wait = -1;
    if (timeout_ms >= 0) {
      wait = start + timeout_ms - now;
      if (wait <= 0) return key::none;
    }
    if (const int64_t deadline = decoder_.deadline(); deadline >= 0)
      wait = wait < 0 ? deadline - now : std::min(wait, deadline - now);
    pollfd p{in_fd_, POLLIN, 0};
    const int ready = poll(&p, 1, wait < 0 ? -1 : static_cast<int>(std::max<int64_t>(wait, 0)));
    if (ready < 0) {
      if (errno == EINTR) continue;  // a signal: the loop looks at the flags
      return terminal_gone();
    }
    if (ready == 0) continue;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return terminal_gone();
    if (read_input()) {
      empty_reads_ = 0;
    } else if (++empty_reads_ >= kEmptyReadsLimit) {
      return terminal_gone();  // readable yet nothing to read: end of file
    }
  }
}

// A closed terminal ends the program like SIGHUP instead of spinning on reads
// that return at once.
KeyCode TerminalDisplay::terminal_gone() {
  raise_pending_signal(SIGHUP);
  return key::none;
}

bool TerminalDisplay::read_input() {
  wint_t ch = 0;
  const int kind = wget_wch(stdscr, &ch);
  if (kind == ERR) return false;
  const int64_t now = now_ms();
  if (kind != KEY_CODE_YES) {
    decoder_.feed_char(static_cast<char32_t>(ch), now);
  } else if (ch == KEY_MOUSE) {
    read_mouse();
  } else if (ch == KEY_RESIZE) {
    g_resized.store(true);
  } else {
    decoder_.feed_key(static_cast<int>(ch), now);
  }
  return true;
}

// A left button press stands for Enter, a right one for Esc, inside the 80x25 screen.
void TerminalDisplay::read_mouse() {
  MEVENT event{};
  if (getmouse(&event) != OK) return;
  if (event.y < 0 || event.y >= kScreenRows || event.x < 0 || event.x >= kScreenCols) return;
  if (event.bstate & BUTTON1_PRESSED)
    decoder_.push(key::enter);
  else if (event.bstate & BUTTON3_PRESSED)
    decoder_.push(key::esc);
}

void TerminalDisplay::drain_keys() {
  if (!running_) return;
  while (read_input()) {
  }
  decoder_.clear();
}

void TerminalDisplay::beep() {
  if (running_) ::beep();
}

int64_t TerminalDisplay::now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TerminalDisplay::error_text(std::string_view text) {
  if (!running_) headless_.error_text(text);
}

}  // namespace glean
