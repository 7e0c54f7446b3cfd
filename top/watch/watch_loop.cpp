#include "top/watch/watch_loop.h"

#include <poll.h>
#include <signal.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/process/signals.h"
#include "top/config/glean_config.h"
#include "top/watch/change_feed.h"
#include "top/watch/service_notify.h"
#include "top/watch/step_keeper.h"
#include "top/watch/watch_steps.h"
#include "top/watch/watch_targets.h"

namespace glean {
namespace {

using Clock = std::chrono::steady_clock;

// A signal that came while blocked and is still waiting, as if its handler
// had run.
void take_signal(const sigset_t& blocked) {
  if (pending_signal()) return;
  const timespec now{0, 0};
  const int sig = sigtimedwait(&blocked, nullptr, &now);
  if (sig > 0) raise_pending_signal(sig);
}

class Watch {
 public:
  Watch(Config config, std::ostream& err, bool once)
      : err_(err),
        once_(once),
        config_(std::move(config)),
        feed_([this](const std::string& l) { say(l); }) {}
  int run();

 private:
  void say(const std::string& line) { err_ << line << "\n" << std::flush; }
  void read_records();
  void reload();
  void take(const Changes& changes, Clock::time_point now);
  void step(const std::string& node);
  void make_outputs();
  void keep_outputs(const std::string& made, const std::string& not_made);
  int wait_ms(Clock::time_point now) const;
  bool stop_asked() {
    take_signal(blocked_);
    const int sig = pending_signal();
    return sig == SIGTERM || sig == SIGINT || sig == SIGQUIT;
  }

  std::ostream& err_;
  bool once_;
  Config config_;
  ChangeFeed feed_;
  ServiceNotifier notifier_;
  StepKeeper keeper_{notifier_};  // systemd's timers while a step runs
  std::vector<WatchTarget> targets_;
  std::map<std::string, Clock::time_point> due_;  // node: when to import it
  // node: its first change not imported yet, for the longest wait.
  std::map<std::string, Clock::time_point> first_change_;
  void changed(const std::string& node, Clock::time_point now);
  std::vector<OutputJob> jobs_;
  std::set<size_t> pending_;            // jobs to make (again)
  bool outputs_due_ = true;             // after a change, at the start, at the retry time
  std::set<size_t> unusable_;           // jobs whose command line is refused
  std::set<std::string> failed_nodes_;  // whose last import failed
  std::map<std::string, std::string> failures_said_;
  std::map<std::string, std::string> job_failures_said_;  // by the output's name
  // The last import line kept for each node, and the nodes imported since the
  // outputs were last made: what the outputs did is added to their line.
  std::map<std::string, ImportOutcome> import_kept_;
  std::set<std::string> imported_since_outputs_;
  bool outputs_failed_ = false;  // the last outputs kept a failure
  std::optional<Clock::time_point> retry_at_;
  Clock::time_point next_look_, next_feed_;
  sigset_t blocked_;  // the signals taken only in the wait
};

void Watch::read_records() {
  std::set<std::string> said;
  for (const WatchTarget& t : targets_)
    if (!t.problem.empty()) said.insert(t.problem);
  targets_ = watch_targets(config_);
  for (const WatchTarget& t : targets_)
    if (!t.problem.empty() && !said.count(t.problem))
      say("gleantop: " + t.problem + " (tried again when the records change)");
  if (targets_.empty()) say("gleantop: no node to watch: no GLEANSET.nnn here");
  feed_.follow(targets_);
}

void Watch::reload() {
  notifier_.reloading();
  const auto read = read_config(kConfigName);
  if (const auto* e = std::get_if<ConfigError>(&read)) {
    say("gleantop: " + e->message + " (the configuration before stays)");
  } else {
    config_ = std::get<Config>(read);
    say(std::string("gleantop: ") + kConfigName +
        (config_.from_file ? ": read again" : ": not there: every default"));
  }
  jobs_ = output_jobs(config_);
  unusable_.clear();
  pending_.clear();
  for (size_t i = 0; i < jobs_.size(); ++i) pending_.insert(i);
  outputs_due_ = true;
  read_records();
  const auto now = Clock::now();
  for (const WatchTarget& t : targets_) due_[t.node] = now;
  notifier_.ready();
}

void Watch::take(const Changes& changes, Clock::time_point now) {
  if (changes.records) {
    read_records();
    // A record that changed may name another log: every node is looked at.
    for (const WatchTarget& t : targets_) changed(t.node, now);
    // And the outputs take from the records (the board's name and colours,
    // the SysOp left out of the lists): made again after those imports.
    for (size_t i = 0; i < jobs_.size(); ++i)
      if (!unusable_.count(i)) pending_.insert(i);
    outputs_due_ = true;
  }
  for (const std::string& node : changes.nodes) changed(node, now);
}

// A log is imported once it has been quiet for the moment after its last
// change, and at the latest kLongestWait moments after its first change not
// imported yet: a log written without a pause as long as the moment (a
// line every second) is imported too, not put off for as long as it is
// written.
void Watch::changed(const std::string& node, Clock::time_point now) {
  constexpr int kLongestWait = 5;
  const auto quiet = std::chrono::milliseconds(config_.watch.quiet_ms);
  const auto first = first_change_.try_emplace(node, now).first->second;
  due_[node] = std::min(now + quiet, first + kLongestWait * quiet);
}

void Watch::step(const std::string& node) {
  const WatchTarget* target = nullptr;
  for (const WatchTarget& t : targets_)
    if (t.node == node && t.problem.empty()) target = &t;
  if (!target) return;
  // A failure said once: the same again at each retry is not said again.
  std::string& said = failures_said_[node];
  const ImportOutcome o = import_step(node, target->log_path, [&](const std::string& l) {
    if (l != said) say(l);
  });
  said = o.ok ? std::string() : o.line;
  keep_watch_action(node, o.line, o.ok);
  import_kept_[node] = o;
  if (o.ok && o.changed) imported_since_outputs_.insert(node);
  if (!o.ok) {
    failed_nodes_.insert(node);
    retry_at_ = Clock::now() + std::chrono::seconds(config_.watch.retry_s);
    return;
  }
  failed_nodes_.erase(node);
  if (o.changed) {
    for (size_t i = 0; i < jobs_.size(); ++i)
      if (!unusable_.count(i)) pending_.insert(i);
    outputs_due_ = true;
  }
}

void Watch::make_outputs() {
  std::set<size_t> failed;
  std::string made, not_made;
  for (size_t i : pending_) {
    // A failure said once: the same lines again at each retry are not said again.
    std::vector<std::string> lines;
    const JobResult r = run_job(jobs_[i], [&](const std::string& l) { lines.push_back(l); });
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    std::string& said = job_failures_said_[jobs_[i].what];
    if (r == JobResult::done || text != said)
      for (const std::string& l : lines) say(l);
    said = r == JobResult::done ? std::string() : text;
    std::string& list = r == JobResult::done ? made : not_made;
    list += (list.empty() ? "" : ", ") + jobs_[i].what;
    if (r == JobResult::failed) failed.insert(i);
    if (r == JobResult::unusable) unusable_.insert(i);
    if (stop_asked()) break;
  }
  pending_ = failed;
  if (!failed.empty()) retry_at_ = Clock::now() + std::chrono::seconds(config_.watch.retry_s);
  keep_outputs(made, not_made);
}

// What the outputs did, after the import line of each node they followed (and
// of every node while a failure of them is what status shows).
void Watch::keep_outputs(const std::string& made, const std::string& not_made) {
  std::set<std::string> nodes = imported_since_outputs_;
  if (outputs_failed_)
    for (const auto& [node, line] : import_kept_) nodes.insert(node);
  imported_since_outputs_.clear();
  outputs_failed_ = !not_made.empty();
  const std::string what = not_made.empty()
                               ? "; then made " + made
                               : "; then failed: " + not_made + " (tried again at the next change)";
  for (const std::string& node : nodes)
    if (const auto kept = import_kept_.find(node); kept != import_kept_.end())
      keep_watch_action(node, kept->second.line + what, kept->second.ok && not_made.empty());
}

int Watch::wait_ms(Clock::time_point now) const {
  Clock::time_point until = next_look_;
  for (const auto& [node, at] : due_) until = std::min(until, at);
  if (retry_at_) until = std::min(until, *retry_at_);
  if (notifier_.watchdog_every()) until = std::min(until, next_feed_);
  // Rounded up: a wait that ends before its time would only come back to wait.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return static_cast<int>(std::clamp<int64_t>(ms, 0, 3600 * 1000));
}

int Watch::run() {
  // The signals are taken only in the wait (ppoll unblocks them there), so a
  // step is never cut short: one that came meanwhile ends the next wait.
  sigset_t& blocked = blocked_;
  sigset_t before, during_wait;
  sigemptyset(&blocked);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&blocked, sig);
  sigprocmask(SIG_BLOCK, &blocked, &before);
  during_wait = before;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigdelset(&during_wait, sig);

  jobs_ = output_jobs(config_);
  for (size_t i = 0; i < jobs_.size(); ++i) pending_.insert(i);
  read_records();
  auto now = Clock::now();
  for (const WatchTarget& t : targets_) due_[t.node] = now;
  say("gleantop: watching " + std::to_string(targets_.size()) +
      (targets_.size() == 1 ? " node" : " nodes") +
      (feed_.fd() < 0 ? " by looking every " + std::to_string(config_.watch.poll_s) + " s"
                      : " (inotify)"));
  next_look_ = now + std::chrono::seconds(config_.watch.poll_s);
  next_feed_ = now;
  bool ready = false;

  for (;;) {
    // From here to the wait is a step.
    keeper_.begin_step();
    now = Clock::now();
    // The nodes that are due, each imported; then the outputs, once for all.
    std::vector<std::string> due;
    for (const auto& [node, at] : due_)
      if (at <= now) due.push_back(node);
    for (const std::string& node : due) {
      due_.erase(node);
      first_change_.erase(node);
      step(node);
      if (stop_asked()) break;
    }
    if (retry_at_ && *retry_at_ <= Clock::now()) {
      retry_at_.reset();
      for (const std::string& node : failed_nodes_) due_.try_emplace(node, Clock::now());
      outputs_due_ = true;
    }
    if (due_.empty() && outputs_due_) {
      outputs_due_ = false;
      if (!pending_.empty()) make_outputs();
    }
    if (once_ && due_.empty()) {
      sigprocmask(SIG_SETMASK, &before, nullptr);
      return failed_nodes_.empty() && pending_.empty() ? 0 : 1;
    }
    if (!ready && due_.empty()) {
      notifier_.ready();
      notifier_.status("watching");
      keeper_.ready();
      ready = true;
    }

    take_signal(blocked);
    const int sig = pending_signal();
    if (sig == SIGTERM || sig == SIGINT || sig == SIGQUIT) break;
    if (sig == SIGHUP) {
      clear_pending_signal();
      reload();
      continue;
    }
    now = Clock::now();
    if (notifier_.watchdog_every() && next_feed_ <= now) {
      notifier_.feed_watchdog();
      next_feed_ = now + *notifier_.watchdog_every();
    }
    if (next_look_ <= now) {
      take(feed_.look(), now);
      next_look_ = now + std::chrono::seconds(config_.watch.poll_s);
      continue;
    }
    pollfd fds[1] = {{feed_.fd(), POLLIN, 0}};
    const int wait = wait_ms(now);
    keeper_.end_step();
    const timespec timeout{wait / 1000, (wait % 1000) * 1000000L};
    const int n = ppoll(fds, feed_.fd() >= 0 ? 1 : 0, &timeout, &during_wait);
    if (n > 0) take(feed_.read_events(), Clock::now());
    // A wait that ended on an event leaves a signal that came meanwhile
    // blocked: it is taken at the top.
    take_signal(blocked);
  }
  notifier_.stopping();
  say(std::string("gleantop: watch: SIG") + sigabbrev_np(pending_signal()) + ": stopped");
  sigprocmask(SIG_SETMASK, &before, nullptr);
  clear_pending_signal();
  return 0;
}

}  // namespace

int watch_command(bool once, std::ostream& err) {
  const auto read = read_config(kConfigName);
  if (const auto* e = std::get_if<ConfigError>(&read)) {
    err << "gleantop: " << e->message << "\n";
    return 1;
  }
  return Watch(std::get<Config>(read), err, once).run();
}

}  // namespace glean
