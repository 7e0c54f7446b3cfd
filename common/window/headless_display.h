#pragma once
// No terminal (stdout not a tty, TERM unset or "dumb"): the Screen is drawn in
// memory only, timed key waits run out their time, a wait without limit ends at
// once with Esc, and error box texts go to standard error.
#include "common/window/display.h"

namespace glean {

class HeadlessDisplay : public Display {
 public:
  bool is_terminal() const override { return false; }
  void present(const Screen&, bool) override {}
  KeyCode read_key(int64_t timeout_ms) override;
  void drain_keys() override {}
  void beep() override {}
  int64_t now_ms() override;
  void error_text(std::string_view text) override;
};

// True when standard output is a terminal we can drive full-screen.
bool terminal_available();

}  // namespace glean
