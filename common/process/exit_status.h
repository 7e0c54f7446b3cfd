#pragma once
// The exit statuses of every program. A scheduler or a script tells the ways
// a run ended apart by them, so each keeps its number for good.
namespace glean {

enum class ExitStatus : int {
  done = 0,           // the work was done, or the user chose to leave
  failed = 1,         // a failure, named in a message
  usage = 2,          // a wrong command line
  out_of_memory = 3,  // "Memory allocation error"
  save_failed = 7,    // gleanset: the node record did not reach the disk
};

constexpr int status_code(ExitStatus status) { return static_cast<int>(status); }

// A run ended by signal `sig` exits as a shell reports a kill by it.
constexpr int signal_status(int sig) { return 128 + sig; }

}  // namespace glean
