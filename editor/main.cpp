// gleanset: the configuration editor. Arguments are ignored.
#include <cstdio>
#include <memory>
#include <new>

#include "common/process/out_of_memory.h"
#include "common/process/signals.h"
#include "common/window/display_factory.h"
#include "common/window/headless_display.h"
#include "common/window/kit.h"
#include "editor/editor.h"

// The display check comes before the display is made, so that refusal is plain text on stderr with
// status 1; lack of memory ends with status 3.
int main() {
  using namespace glean;
  if (!glean::keep_memory_for_errors()) {
    std::fputs("\nMemory allocation error\n", stdout);
    return 3;
  }
  if (!terminal_available()) {
    std::fputs("gleanset: needs a terminal; run it in an interactive terminal window\n", stderr);
    return 1;
  }
  install_signal_handlers();
  ignore_output_signals();
  try {
    // Declared before the kit that is built on it, so it is destroyed after the kit, also when an
    // exception unwinds this block.
    const auto display = make_display();
    Kit kit(*display);
    return run_gleanset(kit);
  } catch (const std::bad_alloc&) {
    // The display could not be made: nothing to restore yet.
    std::fputs("\nMemory allocation error\n", stdout);
    return 3;
  }
}
