/*
 * Imports a node's log into the store and makes the outputs by running the program's own commands
 * in process. The outcome of an import tells the watch loop whether to make the outputs again or
 * to retry the node. The configuration is turned into command lines, and the exit status of each
 * run decides whether its job is done, tried again or dropped. Each access to the store opens its
 * own Database, so no handle or lock is held between steps.
 */
#include "top/watch/watch_steps.h"

#include <sys/stat.h>

#include <cerrno>
#include <sstream>

#include "top/civil_date.h"
#include "top/gleantop.h"
#include "top/schema.h"
#include "top/status/import_runs.h"
#include "top/watch/watch_targets.h"

namespace glean {
namespace {

constexpr int kUsageStatus = 2;
constexpr int kActionWaitMs = 1000;

std::string transfers_text(int64_t n) {
  return std::to_string(n) + (n == 1 ? " transfer" : " transfers");
}

// Each line of `text`, "gleantop: " before those without it.
void pass_on(const std::string& text, const Say& say, size_t most = SIZE_MAX) {
  std::istringstream lines(text);
  std::string line;
  // Empty lines count towards `most` though they are not said: with `most` at 1, text that begins
  // with an empty line passes nothing on.
  for (size_t n = 0; n < most && std::getline(lines, line); ++n)
    if (!line.empty()) say(line.rfind("gleantop: ", 0) == 0 ? line : "gleantop: " + line);
}

// The log is not there, in a directory that is.
bool log_away(const std::string& log_path) {
  struct stat st;
  // ENOENT also comes from a missing directory, so the directory is looked at next. Another error,
  // such as a refused permission, is not "away" and is left for the import to report.
  if (log_path.empty() || stat(log_path.c_str(), &st) == 0 || errno != ENOENT) return false;
  return stat(directory_of(log_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

ImportOutcome import_step(std::string_view node, const std::string& log_path, const Say& say) {
  ImportOutcome o;
  const std::string name = "gleantop: node " + std::string(node) + ": ";
  if (log_away(log_path)) {
    // With `ok` true and `changed` false the loop neither sets a retry nor makes the outputs
    // again.
    o.ok = true;
    o.line =
        name + log_path + ": no log there now (moved aside, or not begun): imported once it is";
    say(o.line);
    return o;
  }
  // A StoreError from opening or importing leaves `ok` and `changed` at their false defaults, so
  // the loop lists the node as failed and sets a retry time.
  try {
    Database db(kStoreName, /*create=*/true, kBusyTimeoutMs);
    open_store(db);
    const ImportResult r = import_recorded(db, node, "watch");
    o.ok = r.ok();
    // A new log counts as a change even when it added no transfers.
    o.changed = r.added > 0 || r.new_log;
    if (!r.ok())
      o.line = name + r.problem();
    else if (r.unchanged || (r.added == 0 && !r.new_log))
      o.line = name + "nothing new";
    else
      o.line = name + transfers_text(r.added) + " imported" + (r.new_log ? " (a new log)" : "");
  } catch (const StoreError& e) {
    o.line = "gleantop: " + std::string(e.what()) + " (node " + std::string(node) +
             ": tried again at the next change)";
  }
  // The loop compares this line with the node's last failure to keep a repeat silent, so a part
  // that varies, such as a time, would have it printed at every retry.
  say(o.line);
  return o;
}

// The loop refers to jobs by their index in this vector, so its index sets must be cleared
// whenever the vector is built anew, as reload() does. `what` is its key for the last failure
// said.
std::vector<OutputJob> output_jobs(const Config& c) {
  std::vector<OutputJob> jobs;
  for (const BulletinConfig& b : c.bulletins) {
    OutputJob job{"bulletin " + b.path, {"bulletin", b.node, "--out", b.path}};
    job.args.insert(job.args.end(), b.lists.begin(), b.lists.end());
    job.args.insert(job.args.end(), {"--period", b.period, "--top", std::to_string(b.top)});
    jobs.push_back(std::move(job));
  }
  if (c.site) {
    OutputJob job{"site " + c.site->dir, {"site", c.site->dir}};
    if (!c.site->base_url.empty())
      job.args.insert(job.args.end(), {"--base-url", c.site->base_url});
    jobs.push_back(std::move(job));
  }
  for (const AnnounceConfig& a : c.announcements)
    jobs.push_back({"announcements of mark " + a.mark,
                    {"uploads", "--new", "--mark", a.mark, "--exec", a.command, "--timeout",
                     std::to_string(a.timeout_s)}});
  return jobs;
}

JobResult run_job(const OutputJob& job, const Say& say) {
  std::ostringstream out, err;
  const int status = run_gleantop(job.args, out, err);
  // The loop leaves an unusable job out until the configuration is read again, while a failed one
  // stays pending.
  if (status == kUsageStatus) {
    // The usage that follows the reason says nothing more here.
    pass_on(err.str(), say, 1);
    say("gleantop: " + job.what + ": left out: this gleantop refuses its command line");
    return JobResult::unusable;
  }
  pass_on(out.str(), say);
  pass_on(err.str(), say);
  if (status != 0) {
    say("gleantop: " + job.what + ": failed: tried again at the next change");
    return JobResult::failed;
  }
  // Only standard output counts here: a command that wrote just to `err` still gets its "done"
  // line.
  if (out.str().empty()) say("gleantop: " + job.what + ": done");
  return JobResult::done;
}

void keep_watch_action(std::string_view node, const std::string& line, bool ok) {
  try {
    // Not worth the import's long wait for a lock.
    Database db(kStoreName, /*create=*/false, kActionWaitMs);
    open_store(db);
    // The prefix is cut before the line is stored: "gleantop: node 001: nothing new" is kept as
    // "node 001: nothing new".
    const std::string_view own = "gleantop: ";
    record_watch_action(db, node,
                        {utc_now(), line.rfind(own, 0) == 0 ? line.substr(own.size()) : line, ok});
  } catch (const StoreError&) {
    // The line itself was said; the store's own fault is told by the import.
  }
}

}  // namespace glean
