// gleanset: the configuration editor. Arguments are ignored.
#include <cstdio>
#include <string_view>

#include "common/process/exit_status.h"
#include "common/process/program_entry.h"
#include "common/window/display_factory.h"
#include "common/window/headless_display.h"
#include "common/window/kit.h"
#include "editor/editor.h"

int main() {
  using namespace glean;
  return run_program(
      [] {
        if (!terminal_available()) {
          std::fputs("gleanset: needs a terminal; run it in an interactive terminal window\n",
                     stderr);
          return status_code(ExitStatus::failed);
        }
        const auto display = make_display();
        Kit kit(*display);
        return run_gleanset(kit);
      },
      // run_gleanset says its own failures; what reaches here came before
      // the display was made, with nothing to restore.
      [](std::string_view message) {
        std::printf("\n%.*s\n", static_cast<int>(message.size()), message.data());
      });
}
