#pragma once
// Whether this process can drive its terminal full-screen, and if not, why,
// in words for the person at it: a full-screen program that cannot run says
// which setting to change.
#include <string>

namespace glean {

enum class TerminalProblem {
  none,
  not_a_terminal,  // standard input or output is no terminal (a pipe, a file, cron)
  term_unset,      // TERM is not set or empty
  term_dumb,       // TERM is "dumb": no cursor addressing
  term_unknown,    // no terminal description for TERM on this system
};

TerminalProblem terminal_problem();

// What to tell the person: names TERM and what it is set to (control bytes
// shown as '?'), and how to set it. Empty for `none` and `not_a_terminal`
// (each program words that case itself).
std::string term_advice(TerminalProblem problem);

}  // namespace glean
