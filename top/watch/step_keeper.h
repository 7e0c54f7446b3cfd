#pragma once
// systemd's timers kept from ending the watch while a step of it runs: the
// watchdog is fed from the main loop's wait, and a step (a first import of a
// long log, an upload announcement that may run to its timeout, the wait for
// a manual import's lock) can take longer than WatchdogSec, the start timeout
// or the stop timeout; systemd would kill the watch in the middle of it, and
// the restart would do the same step again. While a step runs, a thread of
// its own feeds the watchdog and, before the watch is ready or once it is
// asked to stop, extends systemd's start or stop timeout. Every step is
// bounded by its own timeouts (the commands', the store's lock wait); the
// watchdog still catches a main loop that no longer comes back to its wait.
// Outside systemd (no NOTIFY_SOCKET) there is no thread.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "top/watch/service_notify.h"

namespace glean {

class StepKeeper {
 public:
  explicit StepKeeper(ServiceNotifier& notifier) : notifier_(notifier) {}
  ~StepKeeper();
  StepKeeper(const StepKeeper&) = delete;
  StepKeeper& operator=(const StepKeeper&) = delete;

  // A step begins (the thread is made at the first, with the signals the
  // caller blocks blocked in it too) and ends.
  void begin_step();
  void end_step();
  // The watch told systemd it is ready: the start timeout is over.
  void ready();

 private:
  using Clock = std::chrono::steady_clock;
  void keep();
  bool stop_asked() const;

  ServiceNotifier& notifier_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool in_step_ = false;
  bool ready_ = false;
  bool quit_ = false;
  Clock::time_point step_began_;
};

}  // namespace glean
