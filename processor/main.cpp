// gleanrol NODE [f]: turns a node's activity log into the import file and the
// list of leechings.
#include <csignal>

#include "common/window/display_factory.h"
#include "common/window/kit.h"
#include "common/process/program_exit.h"
#include "common/process/signals.h"
#include "processor/run.h"

int main(int argc, char** argv) {
  glean::install_signal_handlers();
  // An output that is a pipe whose reader went away fails its writes (and is
  // reported) instead of ending the run with the other outputs unflushed.
  std::signal(SIGPIPE, SIG_IGN);
  const auto display = glean::make_display();
  glean::Kit kit(*display);
  int code = 0;
  try {
    code = glean::run_processor(kit, argc, argv);
  } catch (const glean::ProgramExit& exit) {
    code = exit.code;
  }
  kit.finish(code);
  return code;
}
