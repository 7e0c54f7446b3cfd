#pragma once
// GLEANROL as a whole: start-up, the pass over the activity log, the end of
// the run. main() hands it the kit and the command line.
#include <string>

namespace glean {

class Kit;

struct RunOptions {
  std::string report_date;  // MM/DD/YY for the page headers; empty: today
};

// Runs the processor and returns its exit status: 0 done (or quit with yes),
// 1 a failure (configuration, log, report or import file, output error,
// unreadable sign-on, window), 2 usage, 3 no memory for the screen copy,
// 128 + n ended by signal n. Every output is flushed and closed before it
// returns, whatever the way out.
int run_processor(Kit& kit, int argc, const char* const* argv, const RunOptions& options = {});

}  // namespace glean
