#pragma once
// gleanview: the program's entry, for main and for tests run in-process.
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
};

// Runs gleanview with its arguments (without the program name); the exit status:
// 0 done, 1 a file or the output failed (named in a message), 2 a wrong command line.
int run_gleanview(const std::vector<std::string>& args, ViewEnvironment& env);

// The exports, writing to `out_fd` (--png to its directory); `error` names the
// file and the reason when they fail.
int run_export(const ViewArguments& args, int out_fd, std::string& error);

}  // namespace glean
