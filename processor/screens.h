#pragma once
// The processor's screens: the configuration summary and start prompt, the
// status line, the title, the progress window, the final window, and the
// Alt-X quit confirmation, on the 80x25 screen of the kit.
#include <cstdint>
#include <string_view>

#include "common/node_config.h"
#include "common/window/screen.h"

namespace glean {

class Kit;

class ProcessorScreens {
 public:
  ProcessorScreens(Kit& kit, bool no_wait) : kit_(kit), no_wait_(no_wait) {}

  // Starts the full-screen display, keeps a copy of the screen and the cursor,
  // and registers Alt-X (confirm_quit) and F1 (help).
  void setup_screen();
  // A timed wait for a key (18.2 ticks a second); nothing in no-wait mode.
  void pause(int ticks);
  // Windows 1 to 7: the cleared screen, the background, the configuration
  // summary and start prompt with their pause (then closed), the status line,
  // the title and the progress window, which is left active.
  void show_start_screens(const NodeConfig& config, std::string_view node_id);
  // The final window with the record count, its pause, then closed.
  void show_final_window(uint64_t record_count);
  // The Alt-X routine: asks whether to quit. A yes leaves the program with
  // status 0 (throws ProgramExit{0}); a second Alt-X while the question is up
  // does nothing.
  void confirm_quit();
  // The kit's shadow for the active window.
  void add_shadow();
  // Puts back the screen and cursor found by setup_screen; cursor visible.
  void restore_screen();
  // "\n%s\n" with the kit's text for the failure (1) or "Memory allocation
  // error" (3), then ProgramExit{code}.
  [[noreturn]] void error_exit(int code);

 private:
  Kit& kit_;
  bool no_wait_;
  Screen saved_;
  bool quit_guard_ = false;
};

}  // namespace glean
