#pragma once
// What the watch tells systemd (sd_notify): ready once the first pass is
// done, reloading while SIGHUP is served, stopping on the way out, a status
// line, the watchdog fed at half its interval, and a start or stop timeout
// extended (step_keeper.h). Outside systemd (no
// NOTIFY_SOCKET) every call does nothing.
#include <atomic>
#include <chrono>
#include <optional>
#include <string_view>

namespace glean {

class ServiceNotifier {
 public:
  ServiceNotifier();
  void ready();
  void reloading();
  void stopping();
  void status(std::string_view text);
  void feed_watchdog();
  // Asks for `by` more than the start or stop timeout has left.
  void extend_timeout(std::chrono::microseconds by);
  // Whether systemd listens (NOTIFY_SOCKET is set).
  bool under_systemd() const { return under_systemd_; }
  // How often to feed it; none when systemd has no watchdog for this service.
  std::optional<std::chrono::milliseconds> watchdog_every() const { return watchdog_every_; }
  // When it was last fed (by any thread); the epoch before the first time.
  std::chrono::steady_clock::time_point last_fed() const {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(last_fed_));
  }

 private:
  void send(const char* state);
  std::optional<std::chrono::milliseconds> watchdog_every_;
  bool under_systemd_ = false;
  std::atomic<std::chrono::steady_clock::rep> last_fed_{0};
};

}  // namespace glean
