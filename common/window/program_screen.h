#pragma once
// What both programs do around their windows: start full screen keeping the
// screen and cursor they found, put them back at a normal end, the Alt-X quit
// confirmation and the error exit. The programs differ only in the words and
// colours of the question and in whether the restored screen is shown before
// the terminal is given back.
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/process/exit_status.h"
#include "common/screen/screen.h"

namespace glean {

class Kit;

// The quit confirmation's window and question. The question is TTY text that
// ends with the default answer in its own attribute and a backspace onto it.
struct QuitQuestion {
  int row0, col0, row1, col1;
  uint8_t frame_attr, attr;
  std::string_view text;
};

class ProgramScreen {
 public:
  explicit ProgramScreen(Kit& kit) : kit_(kit) {}

  // Starts the full-screen display and keeps a copy of the screen and the
  // cursor. A copy that cannot be made throws std::bad_alloc, which each
  // program's top level turns into the error exit 3.
  void start();
  // Closes every window and puts back the screen and cursor found by start(),
  // the cursor shown; `show` presents the restored screen at once.
  void restore(bool show);

  // The Alt-X routine: asks `question`. A yes ends the program with status 0
  // (throws ProgramExit{0}: this runs inside key reading); a no closes the
  // question. A second Alt-X while the question is up does nothing; a
  // question that cannot be opened ends the program with status 1.
  void confirm_quit(const QuitQuestion& question);

  // The message of the error exit with `status` on the console, and the
  // status back for the caller to end with: 1, "\n" and the kit's text for
  // its last error; 3, "\n" and "Memory allocation error"; any other status
  // (the save's 7, which follows the save's own message) only ends the line.
  int exit_message(ExitStatus status);

 private:
  Kit& kit_;
  std::unique_ptr<Screen> saved_;  // the screen found at start-up
  bool asking_ = false;            // the quit question is up
};

}  // namespace glean
