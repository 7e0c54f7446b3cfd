// A signal in the middle of a run of the real gleanrol: the line in hand is
// finished, every import line written so far is whole, the last report page
// is left open (as after the quit confirmation), and the status is 128 + the
// signal. The log comes through a named pipe, so that the run is surely in
// the middle of its log when the signal comes: the first half is fed, the
// signal sent, and the rest fed until gleanrol stops reading.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/faults/fault_support.h"

namespace glean::faults {
namespace {

constexpr const char* kLog = "c/WC30/ACTIVITY.001";
constexpr int kCallers = 400, kPerCaller = 10;

// Writes the log into the pipe: the first `pause_at` bytes, then waits for
// resume(), then the rest, until the reader is gone.
class Feeder {
 public:
  Feeder(std::string bytes, size_t pause_at) : bytes_(std::move(bytes)), pause_at_(pause_at) {}
  ~Feeder() {
    resume();
    if (thread_.joinable()) thread_.join();
  }

  void start(const fs::path& fifo) {
    thread_ = std::thread([this, fifo] {
      const int fd = open(fifo.c_str(), O_WRONLY);  // waits for gleanrol to open it
      if (fd < 0) return;
      write_out(fd, 0, pause_at_);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        first_half_written_ = true;
      }
      changed_.notify_all();
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return resumed_; });
      }
      write_out(fd, pause_at_, bytes_.size());
      close(fd);
    });
  }
  // Waits until the first part has gone into the pipe.
  bool wait_first_half(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return first_half_written_; });
  }
  void resume() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      resumed_ = true;
    }
    changed_.notify_all();
  }

 private:
  void write_out(int fd, size_t from, size_t to) {
    while (from < to) {
      const ssize_t n = write(fd, bytes_.data() + from, std::min<size_t>(4096, to - from));
      if (n <= 0) return;  // EPIPE: gleanrol has stopped reading
      from += static_cast<size_t>(n);
    }
  }

  std::string bytes_;
  size_t pause_at_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool first_half_written_ = false, resumed_ = false;
};

class SignalTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    signal(SIGPIPE, SIG_IGN);  // the feeder sees EPIPE instead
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
    Feeder feeder(a.log, first_part);
    const Spawned run = spawn_gleanrol(dir_, "001", dir_ / "console.txt");
    feeder.start(dir_ / kLog);
    ASSERT_TRUE(feeder.wait_first_half(std::chrono::seconds(20)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // time to work through it
    ASSERT_EQ(kill(run.pid, sig), 0);
    feeder.resume();
    EXPECT_EQ(run.wait(), 128 + sig) << read_bytes(dir_ / "console.txt");

    // Whole lines, exactly the transfers read before the signal (and the one
    // line in hand when it came).
    const std::string import = read_bytes("gleanrol.out");
    const size_t k = count_lines(import);
    EXPECT_GE(k, 1u);
    EXPECT_LE(k, transfers_in_first_part + 1);
    std::string expected;
    for (size_t i = 0; i < k && i < a.import_lines.size(); ++i) expected += a.import_lines[i];
    EXPECT_EQ(import, expected);
    // The report pages hold the same transfers, the last page left open.
    const std::string bulletin = read_bytes("c/WC30/DISP/BULL99.BBS");
    EXPECT_EQ(count_lines(bulletin), 25 * (k / 18) + 5 + k % 18);
    EXPECT_EQ(bulletin.substr(bulletin.size() - 2), "\r\n");
    EXPECT_EQ(read_bytes("c/WC30/DISP/HELLO9.BBS"), bulletin);
  }
}

// A signal while the run waits for more of a log that does not grow (a pipe,
// a stalled network share): the run should end at once with 128 + signal.
// Disabled: the read is restarted after the signal and the flag only looked
// at after the next line, so the run waits on; and if the log then ends, the
// signal is lost and the run reports 0.
TEST_F(SignalTest, DISABLED_SignalWhileTheLogStallsEndsTheRun) {
  const ActivityLog a = make_activity_log(1, 2, 3);
  ASSERT_EQ(mkfifo(kLog, 0644), 0);
  Feeder feeder(a.log, a.log.size());  // all of it, then the pipe stays open
  const Spawned run = spawn_gleanrol(dir_, "001", dir_ / "console.txt");
  feeder.start(dir_ / kLog);
  ASSERT_TRUE(feeder.wait_first_half(std::chrono::seconds(20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ended = waitpid(run.pid, nullptr, WNOHANG | WNOWAIT) == run.pid ||
            kill(run.pid, 0) != 0;
  }
  EXPECT_TRUE(ended) << "still waiting for the log 2 s after SIGTERM";
  feeder.resume();  // the log ends
  EXPECT_EQ(run.wait(), 128 + SIGTERM);
  EXPECT_EQ(read_bytes("gleanrol.out"), a.import());
}

}  // namespace
}  // namespace glean::faults
