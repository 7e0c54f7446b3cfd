#include "top/watch/step_keeper.h"

#include <signal.h>

#include <algorithm>

#include "common/process/signals.h"

namespace glean {
namespace {

// How often a start or stop timeout is extended, and by how much: a few
// times the interval, so that one late extension is no end.
constexpr std::chrono::seconds kExtendEvery{5};
constexpr std::chrono::seconds kExtendBy{15};

}  // namespace

StepKeeper::~StepKeeper() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void StepKeeper::begin_step() {
  if (!notifier_.under_systemd()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    in_step_ = true;
    step_began_ = Clock::now();
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { keep(); });
  changed_.notify_all();
}

void StepKeeper::end_step() {
  if (!notifier_.under_systemd()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  in_step_ = false;
}

void StepKeeper::ready() {
  std::lock_guard<std::mutex> lock(mutex_);
  ready_ = true;
}

// A SIGTERM (or SIGINT, SIGQUIT) the main loop has not taken yet: it is
// blocked there until the step ends, so it waits in the process's set.
bool StepKeeper::stop_asked() const {
  const int taken = pending_signal();
  if (taken == SIGTERM || taken == SIGINT || taken == SIGQUIT) return true;
  sigset_t waiting;
  sigemptyset(&waiting);
  sigpending(&waiting);
  return sigismember(&waiting, SIGTERM) == 1 || sigismember(&waiting, SIGINT) == 1 ||
         sigismember(&waiting, SIGQUIT) == 1;
}

void StepKeeper::keep() {
  // The signals are the main loop's to take, never this thread's.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  std::unique_lock<std::mutex> lock(mutex_);
  Clock::time_point next_feed{}, next_extend{};
  Clock::time_point began{};
  while (!quit_) {
    if (!in_step_) {
      changed_.wait(lock, [this] { return quit_ || in_step_; });
      continue;
    }
    if (began != step_began_) {
      began = step_began_;
      next_extend = began + kExtendEvery;
    }
    const auto now = Clock::now();
    const bool feeding = ready_ && notifier_.watchdog_every().has_value();
    // At its pace from its last feed, which the main loop may have made up
    // to an interval before the step began.
    if (feeding) next_feed = notifier_.last_fed() + *notifier_.watchdog_every();
    if (feeding && next_feed <= now) {
      notifier_.feed_watchdog();
      next_feed = now + *notifier_.watchdog_every();
    }
    if (next_extend <= now) {
      if (!ready_ || stop_asked()) notifier_.extend_timeout(kExtendBy);
      next_extend = now + kExtendEvery;
    }
    const auto until = feeding ? std::min(next_feed, next_extend) : next_extend;
    changed_.wait_until(lock, until, [&] { return quit_ || !in_step_ || step_began_ != began; });
  }
}

}  // namespace glean
