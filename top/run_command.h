#pragma once
// Runs the sysop's own command line (`uploads --exec CMD`) through /bin/sh
// -c: the command is the sysop's configuration, taken as it is; what comes
// from the logs reaches it only as data, in environment variables and on its
// standard input, never as part of the command's text. The command runs in a
// process group of its own with the signals set as a fresh program has them;
// one that outlives its time is ended (SIGTERM to its group, SIGKILL two
// seconds later) and counts as failed.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glean {

struct CommandOutcome {
  bool ok = false;      // exited with status 0 in time
  std::string problem;  // otherwise: "exited with status 3", "timed out after 30 s", ...
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// `env` is added to this program's environment (replacing a variable of
// the same name); `input` is written to the command's standard input, which
// is then closed.
CommandOutcome run_command(const std::string& command, const Environment& env,
                           std::string_view input, int timeout_seconds);

}  // namespace glean
