/*
 * Decides whether full-screen output can work and words the advice when it cannot.
 * terminal_problem() tests from the cheapest condition to a terminfo lookup and reports the first
 * failure; term_advice() turns that result into text, reading TERM again, so the environment
 * should not change in between.
 */
#include "common/window/terminal_check.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace glean {
namespace {

constexpr const char* kSetIt = "set TERM to the terminal's type (TERM=xterm-256color, say)";

std::string term_value() {
  const char* term = std::getenv("TERM");
  std::string shown;
  for (const char* p = term ? term : ""; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    // Through unsigned char, bytes from 0x80 up stay above 0x20 and pass unchanged; ESC (0x1B)
    // becomes '?'.
    shown += c < 0x20 || c == 0x7F ? '?' : *p;
  }
  return shown;
}

// A terminal description for TERM, read and dropped again (the terminal's
// modes are not touched).
bool term_known() {
  int error = 0;
  // Given an error pointer, setupterm returns a failure instead of printing a message and exiting.
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  // set_curterm hands back the description just loaded, which del_curterm then frees.
  del_curterm(set_curterm(nullptr));
  return true;
}

}  // namespace

TerminalProblem terminal_problem() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return TerminalProblem::not_a_terminal;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return TerminalProblem::term_unset;
  // Tested before the lookup, because a system may well have a description for "dumb".
  if (std::strcmp(term, "dumb") == 0) return TerminalProblem::term_dumb;
  if (!term_known()) return TerminalProblem::term_unknown;
  return TerminalProblem::none;
}

std::string term_advice(TerminalProblem problem) {
  switch (problem) {
    case TerminalProblem::none:
    case TerminalProblem::not_a_terminal: return {};
    case TerminalProblem::term_unset:
      return std::string(std::getenv("TERM") ? "TERM is empty: " : "TERM is not set: ") + kSetIt;
    case TerminalProblem::term_dumb:
      return std::string("TERM is dumb, a terminal without cursor control: ") + kSetIt;
    case TerminalProblem::term_unknown:
      return "TERM is " + term_value() +
             ", a terminal type this system has no description of: " + kSetIt +
             ", or install its terminfo entry";
  }
  return {};
}

}  // namespace glean
