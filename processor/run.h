#pragma once
// GLEANROL as a whole: start-up, the pass over the activity log, the end of
// the run. main() hands it the kit and the command line.
#include <cstdint>
#include <string>

namespace glean {

class Kit;

struct RunOptions {
  std::string report_date;        // MM/DD/YY for the page headers; empty: today
  int64_t lock_wait_ms = 10'000;  // longest wait for another process's lock on gleanrol.out
};

// Runs the processor and returns its exit status: 0 done (or quit with yes),
// 1 a failure (configuration, log, report or import file, output error,
// unreadable sign-on, window, a report path naming one of the run's own
// files, the import file locked), 2 usage, 3 out of memory ("Memory
// allocation error"), 128 + n ended by signal n. Every output is flushed and closed before it
// returns, whatever the way out.
int run_processor(Kit& kit, int argc, const char* const* argv, const RunOptions& options = {});

}  // namespace glean
