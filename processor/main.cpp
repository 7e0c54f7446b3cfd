// gleanrol NODE [f]: turns a node's activity log into the import file and the
// list of leechings.
#include <cstdio>
#include <memory>
#include <new>

#include "common/process/out_of_memory.h"
#include "common/process/program_exit.h"
#include "common/process/signals.h"
#include "common/window/display_factory.h"
#include "common/window/kit.h"
#include "processor/run.h"

int main(int argc, char** argv) {
  if (!glean::keep_memory_for_errors()) {
    std::fputs("\nMemory allocation error\n", stdout);
    return 3;
  }
  glean::install_signal_handlers();
  glean::ignore_output_signals();
  std::unique_ptr<glean::Display> display;
  std::unique_ptr<glean::Kit> kit;
  int code = 0;
  try {
    display = glean::make_display();
    kit = std::make_unique<glean::Kit>(*display);
    code = glean::run_processor(*kit, argc, argv);
  } catch (const glean::ProgramExit& exit) {
    code = exit.code;
  } catch (const std::bad_alloc&) {
    // Before the run had its own way out (or after it): the same message.
    code = 3;
    if (kit)
      kit->console.printf("\n%s\n", "Memory allocation error");
    else
      std::fputs("\nMemory allocation error\n", stdout);
  }
  if (kit) kit->finish(code);
  return code;
}
