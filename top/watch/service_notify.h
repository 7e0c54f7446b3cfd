#pragma once
// What the watch tells systemd (sd_notify): ready once the first pass is
// done, reloading while SIGHUP is served, stopping on the way out, a status
// line, and the watchdog fed at half its interval. Outside systemd (no
// NOTIFY_SOCKET) every call does nothing.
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
  // How often to feed it; none when systemd has no watchdog for this service.
  std::optional<std::chrono::milliseconds> watchdog_every() const { return watchdog_every_; }

 private:
  void send(const char* state);
  std::optional<std::chrono::milliseconds> watchdog_every_;
};

}  // namespace glean
