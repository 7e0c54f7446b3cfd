#pragma once
// The one way out of a program: thrown deep inside, caught by main, so that the
// terminal is restored on every path and tests can run a whole program in-process.
// A message, when there is one, is said by the program's entry; an exit whose
// message was already said carries none.
#include <string>
#include <utility>

#include "common/process/exit_status.h"

namespace glean {

struct ProgramExit {
  ProgramExit(int status, std::string text = {}) : code(status), message(std::move(text)) {}
  ProgramExit(ExitStatus status, std::string text = {})
      : ProgramExit(status_code(status), std::move(text)) {}

  int code;
  std::string message;
};

}  // namespace glean
