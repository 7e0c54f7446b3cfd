#pragma once
// The steps of the watch, each a function: a node's import into the store
// (recorded as the watch's), and the outputs that depend on the store (the
// bulletins, the site, the upload announcements), each run as the gleantop
// command that makes it, in this process, with its lines passed on.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "top/config/glean_config.h"

namespace glean {

using Say = std::function<void(const std::string& line)>;

struct ImportOutcome {
  bool ok = false;
  bool changed = false;  // transfers added, or a new log begun
  std::string line;      // what was said of it
};

// Imports `node`, whose log is `log_path` on the host, and says what it did
// (or why it failed) in one line. The store is opened for the step and closed
// after it. A log that is not in its directory (moved aside by the nightly
// pass, not yet begun by the board) is no failed import: it is said, and the
// node is imported when the log is there again; a directory that is not there
// (a drive not mounted) is the import's failure.
ImportOutcome import_step(std::string_view node, const std::string& log_path, const Say& say);

// One output: its name for the messages and the gleantop command line.
struct OutputJob {
  std::string what;  // "bulletin C:\WC30\DISP\BULL98.BBS", "site /var/www/bbs", ...
  std::vector<std::string> args;
};
std::vector<OutputJob> output_jobs(const Config& config);

enum class JobResult { done, failed, unusable };
// Runs the job and passes its lines on: done, failed (worth another try at the
// next change) or unusable (its command line is refused: no retry helps).
JobResult run_job(const OutputJob& job, const Say& say);

// The watch's last action for a node, kept in the store for gleantop status
// (quietly left out when the store cannot take it).
void keep_watch_action(std::string_view node, const std::string& line, bool ok);

}  // namespace glean
