#pragma once
// What every program does around its work, the same way in each: the memory
// reserve, the signals, and one catch at the top that turns whatever failure
// reached it into its message and its exit status.
//
//   SIGPIPE, SIGXFSZ      ignored: the write fails and is reported (signals.h)
//   SIGINT/TERM/HUP/QUIT  set the flag the programs poll; they leave with 128 + n
//   ProgramExit           its status; its message, if it has one
//   std::bad_alloc        "Memory allocation error", status 3
//   std::exception        its what(), status 1
//
// A template, so that nothing is allocated before the reserve is taken.
#include <cstdio>
#include <exception>
#include <new>
#include <string_view>

#include "common/process/exit_status.h"
#include "common/process/out_of_memory.h"
#include "common/process/program_exit.h"
#include "common/process/signals.h"

namespace glean {

inline constexpr std::string_view kOutOfMemoryText = "Memory allocation error";

// Runs `work()` (returning the exit status) as the program's whole life and
// returns its exit status. Before it: the reserve (without it, the
// out-of-memory message and status 3 at once) and the signals. `say(message)`
// says the failure that ended the run, at most once: gleanrol and gleanset on
// a line of its own on their console, the newer programs with StreamSay.
template <typename Work, typename Say>
int run_program(Work&& work, Say&& say) {
  if (!keep_memory_for_errors()) {
    say(kOutOfMemoryText);
    return status_code(ExitStatus::out_of_memory);
  }
  install_signal_handlers();
  ignore_output_signals();
  try {
    return work();
  } catch (const ProgramExit& exit) {
    if (!exit.message.empty()) say(exit.message);
    return exit.code;
  } catch (const std::bad_alloc&) {
    say(kOutOfMemoryText);
    return status_code(ExitStatus::out_of_memory);
  } catch (const std::exception& e) {
    say(e.what());
    return status_code(ExitStatus::failed);
  }
}

// The newer programs' form: "program: message\n" on `err`, control bytes
// shown as '?' (a message may quote a path or a record). Allocates nothing.
struct StreamSay {
  std::string_view program;
  std::FILE* err;
  void operator()(std::string_view message) const;
};

}  // namespace glean
