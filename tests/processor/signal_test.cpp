// A signal in the middle of a run of the real gleanrol: the line in hand is
// finished, every import line written so far is whole, the last report page
// is left open (as after the quit confirmation), and the status is 128 + the
// signal. The log comes through a named pipe, so that the run is surely in
// the middle of its log when the signal comes: the first half is fed, the
// signal sent, and the rest fed until gleanrol stops reading.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/fault_support.h"
#include "tests/support/log_feeder.h"

namespace glean::faults {
namespace {

constexpr const char* kLog = "c/WC30/ACTIVITY.001";
constexpr int kCallers = 400, kPerCaller = 10;

class SignalTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    write_record("GLEANSET.001", board_record("001"));
  }
};

TEST_F(SignalTest, SignalMidRunKeepsEveryImportLineWhole) {
  const ActivityLog a = make_activity_log(1, kCallers, kPerCaller);
  // Half the callers: the pipe is fed up to the sign-on of caller kCallers / 2.
  const size_t half = a.log.find("C000" + std::to_string(kCallers / 2) + "x from");
  ASSERT_NE(half, std::string::npos);
  const size_t first_part = a.log.rfind("08:00", half);
  const size_t transfers_in_first_part = kCallers / 2 * kPerCaller;

  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    TearDown();
    SetUp();
    ASSERT_EQ(mkfifo(kLog, 0644), 0);
    LogFeeder feeder(a.log, first_part);
    const Spawned run = spawn_gleanrol(dir_, "001", dir_ / "console.txt");
    feeder.start(dir_ / kLog);
    ASSERT_TRUE(feeder.wait_first_part(std::chrono::seconds(20)));
    // The first import line goes out at once; then time to work through the rest.
    ASSERT_TRUE(wait_for_content(dir_ / "gleanrol.out"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(kill(run.pid, sig), 0);
    feeder.resume();
    EXPECT_EQ(run.wait(), 128 + sig) << file_bytes(dir_ / "console.txt");

    // Whole lines, exactly the transfers read before the signal (and the one
    // line in hand when it came).
    const std::string import = file_bytes("gleanrol.out");
    const size_t k = count_lines(import);
    EXPECT_GE(k, 1u);
    EXPECT_LE(k, transfers_in_first_part + 1);
    std::string expected;
    for (size_t i = 0; i < k && i < a.import_lines.size(); ++i) expected += a.import_lines[i];
    EXPECT_EQ(import, expected);
    // The report pages hold the same transfers, the last page left open.
    const std::string bulletin = file_bytes("c/WC30/DISP/BULL99.BBS");
    EXPECT_EQ(count_lines(bulletin), 25 * (k / 18) + 5 + k % 18);
    EXPECT_EQ(bulletin.substr(bulletin.size() - 2), "\r\n");
    EXPECT_EQ(file_bytes("c/WC30/DISP/HELLO9.BBS"), bulletin);
  }
}

// A signal while the run waits for more of a log that does not grow (a pipe,
// a stalled network share): the run ends at once with 128 + signal, and the
// signal is not lost when the log then ends.
TEST_F(SignalTest, SignalWhileTheLogStallsEndsTheRun) {
  const ActivityLog a = make_activity_log(1, 2, 3);
  ASSERT_EQ(mkfifo(kLog, 0644), 0);
  LogFeeder feeder(a.log, a.log.size());  // all of it, then the pipe stays open
  const Spawned run = spawn_gleanrol(dir_, "001", dir_ / "console.txt");
  feeder.start(dir_ / kLog);
  ASSERT_TRUE(feeder.wait_first_part(std::chrono::seconds(20)));
  ASSERT_TRUE(wait_for_content(dir_ / "gleanrol.out"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Ended means a zombie waiting to be reaped: waitid can look without
    // reaping it (waitpid cannot), and kill(pid, 0) still succeeds on it.
    siginfo_t info{};
    ended =
        waitid(P_PID, run.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == run.pid;
  }
  EXPECT_TRUE(ended) << "still waiting for the log 2 s after SIGTERM";
  feeder.resume();  // the log ends
  EXPECT_EQ(run.wait(), 128 + SIGTERM);
  EXPECT_EQ(file_bytes("gleanrol.out"), a.import());
}

}  // namespace
}  // namespace glean::faults
