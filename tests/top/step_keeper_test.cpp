// The watchdog while a step of the watch runs: fed at its pace from its last
// feed, wherever that was made (the main loop may have fed it up to an
// interval before the step began), and left to the main loop between steps.
#include "top/watch/step_keeper.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "common/dos/unique_fd.h"
#include "tests/support/temp_dir.h"

namespace glean {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A socket in the place of systemd's, named in this process's environment
// with a watchdog of `watchdog_ms`, as systemd starts a service.
class FakeSystemd {
 public:
  explicit FakeSystemd(int watchdog_ms) : fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    path_ = dir_ / "notify.sock";
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
    EXPECT_EQ(bind(fd_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    setenv("NOTIFY_SOCKET", path_.c_str(), 1);
    setenv("WATCHDOG_USEC", std::to_string(watchdog_ms * 1000).c_str(), 1);
    setenv("WATCHDOG_PID", std::to_string(getpid()).c_str(), 1);
  }
  ~FakeSystemd() {
    for (const char* name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"}) unsetenv(name);
  }
  // The next message, or "" when none came within `limit`.
  std::string next(milliseconds limit) {
    timeval t{static_cast<time_t>(limit.count() / 1000),
              static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
    setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    char buffer[256];
    const ssize_t n = recv(fd_.get(), buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }

 private:
  TempDir dir_;
  UniqueFd fd_;
  std::string path_;
};

TEST(StepKeeper, FeedsTheWatchdogAtItsPaceFromTheLastFeedWhileAStepRuns) {
  FakeSystemd systemd(1000);
  ServiceNotifier notifier;
  ASSERT_EQ(notifier.watchdog_every(), milliseconds(500));
  StepKeeper keeper(notifier);
  keeper.ready();

  // The main loop fed it, then waited most of an interval before the step.
  notifier.feed_watchdog();
  ASSERT_EQ(systemd.next(milliseconds(1000)), "WATCHDOG=1");
  const auto fed = Clock::now();
  std::this_thread::sleep_for(milliseconds(400));
  keeper.begin_step();
  EXPECT_EQ(systemd.next(milliseconds(2000)), "WATCHDOG=1");
  // Half a watchdog interval after the last feed, not after the step began.
  EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - fed).count(), 750);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(systemd.next(milliseconds(750)), "WATCHDOG=1") << i;

  // Between steps the main loop's wait feeds it: nothing from here.
  keeper.end_step();
  std::this_thread::sleep_for(milliseconds(50));
  while (!systemd.next(milliseconds(10)).empty()) {
  }
  EXPECT_EQ(systemd.next(milliseconds(1200)), "");
}

}  // namespace
}  // namespace glean
