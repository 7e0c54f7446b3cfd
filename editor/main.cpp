// gleanset [NODE]: the configuration editor.
#include <cstdio>
#include <string_view>
#include <vector>

#include "common/process/exit_status.h"
#include "common/process/program_entry.h"
#include "common/window/display_factory.h"
#include "common/window/kit.h"
#include "common/window/terminal_check.h"
#include "editor/arguments.h"
#include "editor/editor.h"

#ifndef GLEAN_VERSION
#define GLEAN_VERSION "unknown"
#endif

namespace {

using namespace glean;

// Before any window: what keeps the editor from running, on standard error.
int refuse_terminal(TerminalProblem problem) {
  // Without a terminal the advice is fixed; any other problem gets the text term_advice makes for
  // it.
  if (problem == TerminalProblem::not_a_terminal)
    std::fputs("gleanset: needs a terminal; run it in an interactive terminal window\n", stderr);
  else
    StreamSay{"gleanset", stderr}("needs a full-screen terminal; " + term_advice(problem));
  return status_code(ExitStatus::failed);
}

// Help, version and usage errors return before the terminal is looked at, so they also work with
// output sent to a pipe or file.
int run(const std::vector<std::string_view>& args) {
  const EditorArguments a = parse_editor_arguments(args);
  switch (a.mode) {
    case EditorMode::help: std::fputs(kEditorUsage.data(), stdout); return 0;
    case EditorMode::version:
      std::fputs("gleanset (Glean Roll) " GLEAN_VERSION "\n", stdout);
      return 0;
    case EditorMode::usage_error:
      StreamSay{"gleanset", stderr}(a.error);
      std::fputs("Try 'gleanset --help'.\n", stderr);
      return status_code(ExitStatus::usage);
    case EditorMode::edit: break;
  }
  // Must stay ahead of make_display: the refusal is plain text on standard error, written while no
  // window exists.
  if (const TerminalProblem problem = terminal_problem(); problem != TerminalProblem::none)
    return refuse_terminal(problem);
  // Declared before the kit that refers to it, so it is destroyed after the kit.
  const auto display = make_display();
  Kit kit(*display);
  return run_gleanset(kit, a.node_id);
}

}  // namespace

int main(int argc, char** argv) {
  // The views skip the program's name and point into argv, which lasts for the whole run, so
  // nothing is copied.
  return run_program([&] { return run(std::vector<std::string_view>(argv + 1, argv + argc)); },
                     // run_gleanset says its own failures; what reaches here came
                     // before the display was made, with nothing to restore.
                     [](std::string_view message) {
                       // A string_view need not end in a terminator, hence the explicit length.
                       std::printf("\n%.*s\n", static_cast<int>(message.size()), message.data());
                     });
}
