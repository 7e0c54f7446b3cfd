#pragma once
// The one way out of a program: thrown deep inside, caught by main, so that the
// terminal is restored on every path and tests can run a whole program in-process.
namespace glean {

struct ProgramExit {
  int code;
};

}  // namespace glean
