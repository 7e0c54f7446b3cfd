// gleanview: shows Wildcat display files as the board's callers see them, and
// writes them as ANSI, UTF-8, HTML or PNG pages.
#include <cstdio>
#include <string>
#include <vector>

#include "common/process/program_entry.h"
#include "common/window/display_factory.h"
#include "common/window/headless_display.h"
#include "view/gleanview.h"

int main(int argc, char** argv) {
  return glean::run_program(
      [&] {
        glean::ViewEnvironment env;
        env.has_terminal = glean::terminal_available;
        env.make_display = glean::make_display;
        return glean::run_gleanview(std::vector<std::string>(argv + 1, argv + argc), env);
      },
      glean::StreamSay{"gleanview", stderr});
}
