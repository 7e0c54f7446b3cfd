// A small program on the terminal display, for end-to-end tests of the display
// itself: it shows every CP437 byte and a few attributes, then the code of
// each key pressed (and how many). Modes (first argument):
//   keys      (default) q leaves with 0, e with 3, c aborts (a crash), t
//             throws an exception nobody catches (std::terminate);
//   stream N  N streaming updates of a counter, then waits for a key.
// Its exit status also goes to the file "probe.status", for runs whose pane
// is gone (hang-up).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "common/process/signals.h"
#include "common/screen/screen.h"
#include "common/window/display_factory.h"
#include "common/window/keys.h"

namespace {

using glean::Screen;

void put(Screen& s, int row, int col, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size() && col + static_cast<int>(i) < glean::kScreenCols; ++i)
    s.at(row, col + static_cast<int>(i)) = {static_cast<uint8_t>(text[i]), attr};
}

void draw_page(Screen& s) {
  put(s, 0, 0, "TERM PROBE", 0x1F);
  for (int b = 0; b < 256; ++b) s.at(1 + b / 64, 8 + b % 64) = {static_cast<uint8_t>(b), 0x07};
  put(s, 1, 0, "glyphs", 0x07);
  put(s, 6, 0, "REVERSE", 0x70);
  put(s, 6, 10, "BRIGHT", 0x0F);
  put(s, 6, 20, "UNDER", 0x01);
  put(s, 6, 30, "SHADOW", 0x08);
  put(s, 6, 40, "HIDDEN", 0x00);
  put(s, 6, 50, "CYAN", 0x3F);
  put(s, 24, 0, "status line", 0x5F);
  s.at(24, 79) = {'#', 0x4F};  // the bottom-right cell
  s.cursor = {20, 5, true};
}

int finish(glean::Display& display, int status) {
  display.stop();
  if (FILE* f = std::fopen("probe.status", "w")) {
    std::fprintf(f, "%d\n", status);
    std::fclose(f);
  }
  return status;
}

int run_keys(glean::Display& display, Screen& s) {
  put(s, 10, 0, "READY", 0x07);
  int count = 0;
  for (;;) {
    display.present(s, false);
    const glean::KeyCode k = display.read_key(-1);
    if (int sig = glean::pending_signal()) return finish(display, 128 + sig);
    if (k == glean::key::none) continue;
    char text[32];
    std::snprintf(text, sizeof text, "KEY %04X    ", k);
    put(s, 12, 0, text, 0x07);
    std::snprintf(text, sizeof text, "KEYS %d    ", ++count);
    put(s, 13, 0, text, 0x07);
    const char c = glean::key::ascii(k);
    if (c == 'q') return finish(display, 0);
    if (c == 'e') return finish(display, 3);
    if (c == 'c') std::abort();
    if (c == 't') throw std::runtime_error("probe: uncaught");
  }
}

int run_stream(glean::Display& display, Screen& s, int count) {
  char text[32];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(text, sizeof text, "COUNT %d", i);
    put(s, 10, 0, text, 0x07);
    display.present(s, true);
  }
  put(s, 11, 0, "DONE", 0x07);
  display.present(s, true);  // most likely left out by the rate limit:
  display.read_key(-1);      // the key wait must show it all the same
  return finish(display, glean::pending_signal() ? 128 + glean::pending_signal() : 0);
}

}  // namespace

int main(int argc, char** argv) {
  glean::install_signal_handlers();
  auto display = glean::make_display();
  if (!display->is_terminal()) {
    std::fputs("no terminal\n", stderr);
    return 2;
  }
  display->start();
  Screen screen;
  draw_page(screen);
  const std::string mode = argc > 1 ? argv[1] : "keys";
  if (mode == "stream") return run_stream(*display, screen, argc > 2 ? std::atoi(argv[2]) : 1000);
  return run_keys(*display, screen);
}
