#pragma once
// The processor's screens: the configuration summary and start prompt, the
// status line, the title, the progress window, the final window, and the
// Alt-X quit confirmation, on the 80x25 screen of the kit.
#include <cstdint>
#include <string_view>

#include "common/record/node_config.h"
#include "common/window/program_screen.h"

namespace glean {

class Kit;

class ProcessorScreens {
 public:
  ProcessorScreens(Kit& kit, bool no_wait) : kit_(kit), no_wait_(no_wait), program_(kit) {}

  // Starts the full-screen display, keeps a copy of the screen and the cursor,
  // and registers Alt-X (the quit confirmation) and F1 (help).
  void setup_screen();
  // A timed wait for a key (18.2 ticks a second); nothing in no-wait mode.
  void pause(int ticks);
  // The screens before the log is read: the screen cleared, the shaded
  // background, the configuration summary and the start prompt with their
  // pause (then closed), the status line, the title and the progress window,
  // which is left active. False when the background or the title cannot be
  // opened, after the message of the error exit 1.
  bool show_start_screens(const NodeConfig& config, std::string_view node_id);
  // The final window with the record count, its pause, then closed.
  void show_final_window(uint64_t record_count);
  // Puts back the screen and cursor found by setup_screen, cursor visible,
  // and shows it.
  void restore_screen();

 private:
  Kit& kit_;
  bool no_wait_;
  ProgramScreen program_;
};

}  // namespace glean
