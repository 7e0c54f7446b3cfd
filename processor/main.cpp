// gleanrol NODE [f]: turns a node's activity log into the import file and the
// list of leechings.
#include <cstdio>
#include <memory>
#include <string_view>

#include "common/process/program_entry.h"
#include "common/window/display_factory.h"
#include "common/window/kit.h"
#include "processor/run.h"

int main(int argc, char** argv) {
  std::unique_ptr<glean::Display> display;
  std::unique_ptr<glean::Kit> kit;
  const int code = glean::run_program(
      [&] {
        display = glean::make_display();
        kit = std::make_unique<glean::Kit>(*display);
        return glean::run_processor(*kit, argc, argv);
      },
      // On the console once there is one (kept for after the terminal is
      // restored), before that on standard output.
      [&](std::string_view message) {
        const int size = static_cast<int>(message.size());
        if (kit)
          kit->console.printf("\n%.*s\n", size, message.data());
        else
          std::printf("\n%.*s\n", size, message.data());
      });
  if (kit) kit->finish(code);
  return code;
}
