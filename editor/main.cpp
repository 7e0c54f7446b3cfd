// gleanset: the configuration editor. Arguments are ignored.
#include <cstdio>

#include "common/window/display_factory.h"
#include "common/window/headless_display.h"
#include "common/window/kit.h"
#include "common/process/signals.h"
#include "editor/editor.h"

int main() {
  using namespace glean;
  if (!terminal_available()) {
    std::fputs("gleanset: needs a terminal; run it in an interactive terminal window\n", stderr);
    return 1;
  }
  install_signal_handlers();
  const auto display = make_display();
  Kit kit(*display);
  return run_gleanset(kit);
}
