/*
 * Passes the watch's state changes to systemd through sd_notify; the environment is read once, in
 * the constructor, and the time of the last watchdog feed is an atomic because the main loop and
 * StepKeeper's thread both write it.
 */
#include "top/watch/service_notify.h"

#include <systemd/sd-daemon.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace glean {

ServiceNotifier::ServiceNotifier() {
  const char* socket = std::getenv("NOTIFY_SOCKET");
  under_systemd_ = socket && *socket;
  uint64_t usec = 0;
  // Microseconds over 2000 is half the interval in milliseconds: 30,000,000 gives 15,000. The
  // floor of 1 keeps an interval under 2000 microseconds from giving a zero pace, at which the
  // wait would spin.
  if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0)
    watchdog_every_ = std::chrono::milliseconds(std::max<uint64_t>(usec / 2000, 1));
}

void ServiceNotifier::send(const char* state) { sd_notify(0, state); }

void ServiceNotifier::ready() { send("READY=1"); }
void ServiceNotifier::reloading() { send("RELOADING=1"); }
void ServiceNotifier::stopping() { send("STOPPING=1"); }
void ServiceNotifier::feed_watchdog() {
  if (!watchdog_every_) return;
  send("WATCHDOG=1");
  last_fed_ = std::chrono::steady_clock::now().time_since_epoch().count();
}
void ServiceNotifier::extend_timeout(std::chrono::microseconds by) {
  send(("EXTEND_TIMEOUT_USEC=" + std::to_string(by.count())).c_str());
}
void ServiceNotifier::status(std::string_view text) {
  send(("STATUS=" + std::string(text)).c_str());
}

}  // namespace glean
