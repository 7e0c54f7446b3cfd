// The real gleantop of this build, as processes: sixteen nodes importing at
// once plus a second import of one of them, and imports killed (SIGKILL) at
// random moments. Afterwards every transfer and every call is stored exactly
// once.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/top/store_query.h"
#include "tests/top/top_test_support.h"

namespace glean::top_test {
namespace {

const std::string kGleantop = std::string(GLEAN_BINARY_DIR) + "/bin/gleantop";

pid_t start_import(const std::vector<std::string>& nodes) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<std::string> args{kGleantop, "import"};
    args.insert(args.end(), nodes.begin(), nodes.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    execv(kGleantop.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int wait_status(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A log of `calls` callers with `per_call` downloads each.
std::string busy_log(int calls, int per_call) {
  std::string log;
  for (int c = 0; c < calls; ++c) {
    log += sign_on(std::string("Caller").append(std::to_string(c % 97)), "Node", "03-15-96");
    for (int d = 0; d < per_call; ++d)
      log += download(std::string("F").append(std::to_string(d)).append(".ZIP")) + other();
  }
  return log;
}

TEST(TopConcurrency, SixteenNodesAndASecondImportOfOneLoseNothingAndStoreNothingTwice) {
  Board board;
  std::vector<std::string> nodes;
  for (int n = 1; n <= 16; ++n) {
    char node[4];
    std::snprintf(node, sizeof node, "%03d", n);
    nodes.push_back(node);
    board.add_node(node);
    board.write_log(node, busy_log(200, 5));
  }
  std::vector<pid_t> pids;
  for (const std::string& node : nodes) pids.push_back(start_import({node}));
  pids.push_back(start_import({"007"}));
  for (pid_t pid : pids) EXPECT_EQ(wait_status(pid), 0);
  EXPECT_EQ(stored_transfers(), 16 * 200 * 5);
  EXPECT_EQ(doubled_transfers(), 0);
  EXPECT_EQ(stored_calls(), 16 * 200);
  EXPECT_EQ(doubled_calls(), 0);
  EXPECT_EQ(store_integer("SELECT count(*) FROM logs"), 16);
}

void remove_store() {
  for (const char* name : {"glean.db", "glean.db-wal", "glean.db-shm"})
    std::filesystem::remove(name);
}

TEST(TopConcurrency, ImportKilledAtAnyMomentLeavesBeforeOrAfterAndTheNextGoesOn) {
  Board board;
  board.add_node("001");
  const int kCalls = 16000, kPerCall = 5;
  board.write_log("001", busy_log(kCalls, kPerCall));
  // How long a whole import takes here: the kills fall anywhere inside it.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(wait_status(start_import({"001"})), 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
  remove_store();
  std::mt19937 random(12345);
  for (int round = 0; round < 12; ++round) {
    const pid_t pid = start_import({"001"});
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (whole + 1)));
    kill(pid, SIGKILL);
    wait_status(pid);
    const int64_t stored = stored_transfers();
    EXPECT_TRUE(stored == 0 || stored == kCalls * kPerCall) << "round " << round << ": " << stored;
    EXPECT_EQ(stored_calls(), stored ? kCalls : 0) << "round " << round;
    if (stored) remove_store();
  }
  EXPECT_EQ(wait_status(start_import({"001"})), 0);
  EXPECT_EQ(stored_transfers(), kCalls * kPerCall);
  // A grown log after the kills: only the new transfers.
  board.append_log("001", download("LAST.ZIP"));
  const pid_t pid = start_import({"001"});
  EXPECT_EQ(wait_status(pid), 0);
  EXPECT_EQ(stored_transfers(), kCalls * kPerCall + 1);
  EXPECT_EQ(doubled_transfers(), 0);
  EXPECT_EQ(stored_calls(), kCalls);
  EXPECT_EQ(store_integer("SELECT sum(downloads) FROM call_rows"), kCalls * kPerCall + 1);
}

}  // namespace
}  // namespace glean::top_test
