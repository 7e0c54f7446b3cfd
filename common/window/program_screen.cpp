/*
 * Brackets a program's full-screen run: start() copies the screen, restore() puts it back, and
 * confirm_quit() and exit_message() handle leaving. A confirmed quit travels as a ProgramExit
 * exception out through the key read that called the routine.
 */
#include "common/window/program_screen.h"

#include <string>

#include "common/process/program_exit.h"
#include "common/window/kit.h"

namespace glean {

void ProgramScreen::start() {
  kit_.start_full_screen();
  saved_ = std::make_unique<Screen>(kit_.screen);  // cells and cursor
}

void ProgramScreen::restore(bool show) {
  // Windows close before the copy goes back, so the saved screen has the last word.
  while (kit_.windows.close()) {
  }
  if (saved_) {
    kit_.screen = *saved_;
    saved_.reset();
  }
  kit_.show_cursor();
  if (show) kit_.refresh();
}

void ProgramScreen::confirm_quit(const QuitQuestion& q) {
  // get_one_of serves hot keys too, so Alt-X can re-enter here while the question waits.
  if (asking_) return;
  asking_ = true;
  WindowStack& win = kit_.windows;
  if (!win.open(q.row0, q.col0, q.row1, q.col1, frame::single, q.frame_attr, q.attr))
    throw ProgramExit{exit_message(ExitStatus::failed)};
  win.add_shadow();
  kit_.hide_cursor();
  win.put(q.text);
  // Keys typed before the question appeared must not answer it.
  kit_.keys.drain();
  kit_.show_cursor();
  const char answer =
      kit_.keys.get_one_of("YyNn", 'Y', [&win](char c) { win.put(std::string_view(&c, 1)); });
  // Enter arrives as 'Y'; Esc arrives as 0 and counts as a no.
  if (answer == 'Y' || answer == 'y') throw ProgramExit{ExitStatus::done};
  win.close();
  kit_.hide_cursor();
  asking_ = false;
}

int ProgramScreen::exit_message(ExitStatus status) {
  switch (status) {
    case ExitStatus::failed:
      kit_.console.printf("\n%s\n", kit_.windows.last_error().c_str());
      break;
    case ExitStatus::out_of_memory: kit_.console.out("\nMemory allocation error\n"); break;
    default: kit_.console.out("\n"); break;
  }
  return status_code(status);
}

}  // namespace glean
