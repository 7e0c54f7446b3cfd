#pragma once
// The text-window layer as one object: the Screen, the window stack, key
// reading, console lines and the error box, over one Display. Each program owns
// one Kit in its run state.
#include <cstdio>
#include <string_view>

#include "common/screen/screen.h"
#include "common/window/console.h"
#include "common/window/display.h"
#include "common/window/keyboard.h"
#include "common/window/windows.h"

namespace glean {

class Kit {
 public:
  explicit Kit(Display& display, FILE* out = stdout, FILE* err = stderr);
  ~Kit();
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  // Full-screen start: the display enters full-screen mode and, on a terminal,
  // console lines from now on are drawn into the Screen and kept.
  void start_full_screen();
  // The end of the program: the display is restored, then the kept console
  // lines are written out unless the status is 0. Safe to call twice.
  void finish(int exit_code);

  // The error box: "[ Error ]", 0x4F, three rows near the cursor; beeps and
  // stays until a key is pressed.
  void error_box(std::string_view text);

  // Show the Screen now (or at a limited rate while streaming).
  void refresh(bool streaming = false) { display.present(screen, streaming); }

  void hide_cursor() { screen.cursor.visible = false; }
  void show_cursor() { screen.cursor.visible = true; }

  Display& display;
  Screen screen;
  Console console;
  WindowStack windows;
  Keyboard keys;

 private:
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace glean
