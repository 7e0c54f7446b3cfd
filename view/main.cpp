// gleanview: shows Wildcat display files as the board's callers see them, and
// writes them as ANSI, UTF-8, HTML or PNG pages.
#include <csignal>

#include "common/process/signals.h"
#include "common/window/display_factory.h"
#include "common/window/headless_display.h"
#include "view/gleanview.h"

int main(int argc, char** argv) {
  glean::install_signal_handlers();
  // A pipe whose reader went away fails the write, which is then reported.
  std::signal(SIGPIPE, SIG_IGN);
  glean::ViewEnvironment env;
  env.has_terminal = glean::terminal_available;
  env.make_display = glean::make_display;
  return glean::run_gleanview(std::vector<std::string>(argv + 1, argv + argc), env);
}
