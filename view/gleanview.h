#pragma once
// gleanview: the program's entry, for main and for tests run in-process.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/window/display.h"
#include "view/arguments.h"

namespace glean {

struct ViewEnvironment {
  int out_fd = 1;                      // the exports' standard output
  FILE* out = stdout;                  // --help, --version
  FILE* err = stderr;                  // messages
  std::function<bool()> has_terminal;  // may the viewer run?
  std::function<std::unique_ptr<Display>()> make_display;
  // Whether standard input and output are a terminal: when the viewer cannot
  // start on one, the message names TERM.
  std::function<bool()> at_terminal = [] { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); };
};

// Runs gleanview with its arguments (without the program name); the exit
// status: done, failed (a file or the output, named in a message), usage (a
// wrong command line), or 128 + n after signal n.
int run_gleanview(const std::vector<std::string>& args, ViewEnvironment& env);

// An export of the display file args.files[0], written to `out_fd` (a format
// that writes files, to its directory).
ExportResult run_export(const ViewArguments& args, int out_fd);

}  // namespace glean
