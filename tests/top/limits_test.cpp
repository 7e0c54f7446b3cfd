// The real gleantop of this build against the limits of its environment
// (its outputs at a file-size limit, on a full disk and into a closed pipe
// are in tests/programs/limits_test.cpp with the other programs'): a bulletin
// past the limit leaves the old one whole; SIGINT, SIGTERM and SIGHUP end an
// import within a moment with 128 + n and nothing of it stored; bulletins
// written at once, or killed, leave one whole bulletin.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "tests/top/store_query.h"
#include "tests/top/top_test_support.h"

namespace glean::top_test {
namespace {

namespace fs = std::filesystem;

const std::string kGleantop = std::string(GLEAN_BINARY_DIR) + "/bin/gleantop";

// `script` in sh, in the working directory; its exit status.
int shell(const std::string& script) {
  const int status = std::system(script.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Each file once: "F0000001.ZIP" on.
std::string many_files_log(int files) {
  std::string log = sign_on("John", "Smith");
  for (int i = 0; i < files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%07d.ZIP", i);
    log += download(name);
  }
  return log;
}

class TopLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.add_node("001");
    board_.write_log("001", many_files_log(4000));  // a files list of some 150 KB
    ASSERT_EQ(shell(kGleantop + " import 001 > /dev/null"), 0);
  }
  Board board_;
};

TEST_F(TopLimitsTest, ABulletinPastTheFileSizeLimitLeavesTheOldOneWhole) {
  const std::string path = "c/WC30/DISP/BULL98.BBS";
  write_bytes(path, "the old bulletin\r\n");
  EXPECT_EQ(shell("ulimit -f 100; " + kGleantop + " bulletin 001 --out " + path +
                  " files --top 4000 > out.txt 2> err.txt"),
            1);
  EXPECT_EQ(file_bytes("err.txt"), "gleantop: " + path + ": cannot write: File too large\n");
  EXPECT_EQ(file_bytes(path), "the old bulletin\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator("c/WC30/DISP"), fs::directory_iterator()), 1);
}

// A new store at a file-size limit: the import fails naming the node (when
// the limit is met by its transfers) or the store alone (when it is met
// while the store is made), the store's file and the system's reason.
TEST_F(TopLimitsTest, AStoreAtTheFileSizeLimitGivesTheNodeAndTheReason) {
  board_.write_log("001", many_files_log(30000));
  const struct {
    int blocks;  // of 512 bytes
    std::string_view begins;
  } cases[] = {{400, "gleantop: node 001: glean.db: "}, {20, "gleantop: glean.db: "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocks);
    for (const char* name : {"glean.db", "glean.db-wal", "glean.db-shm"}) fs::remove(name);
    EXPECT_EQ(shell("ulimit -f " + std::to_string(c.blocks) + "; " + kGleantop +
                    " import > out.txt 2> err.txt"),
              1);
    const std::string err = file_bytes("err.txt");
    EXPECT_EQ(err.rfind(c.begins, 0), 0u) << err;
    EXPECT_TRUE(err.ends_with(": disk I/O error (File too large)\n")) << err;
  }
}

pid_t start(const std::vector<std::string>& args, const std::string& err = "/dev/null") {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<std::string> all{kGleantop};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
    execv(kGleantop.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// The exit status, and whether the process ended within `ms`.
std::pair<int, bool> wait_up_to(pid_t pid, int ms) {
  int status = 0;
  for (int waited = 0; waited <= ms; waited += 10) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), true};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return {-1, false};
}

// A signal while the import waits for the store's lock (another process
// writes) ends the wait at once.
TEST_F(TopLimitsTest, ASignalEndsAnImportThatWaitsForTheStore) {
  board_.append_log("001", download("LATE.ZIP"));
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    Database holder(kStoreName, false, kBusyTimeoutMs);
    holder.exec("BEGIN IMMEDIATE");
    const pid_t pid = start({"import", "001"}, "err.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(kill(pid, sig), 0);
    const auto [status, ended] = wait_up_to(pid, 2000);
    EXPECT_TRUE(ended) << "still waiting 2 s after the signal";
    EXPECT_EQ(status, 128 + sig);
    EXPECT_NE(file_bytes("err.txt").find("gleantop: stopped by SIG"), std::string::npos)
        << file_bytes("err.txt");
    holder.exec("ROLLBACK");
  }
  EXPECT_EQ(stored_transfers(), 4000);
}

// A signal in the middle of reading a large log: the import ends with
// 128 + n and the store holds nothing of that log (a new store: nothing).
TEST_F(TopLimitsTest, ASignalEndsAnImportMidwayAndNothingOfItIsStored) {
  std::string log;
  for (int c = 0; c < 60000; ++c) {
    log += sign_on(std::string("Caller").append(std::to_string(c % 97)), "Node");
    for (int d = 0; d < 5; ++d)
      log += download(std::string("F").append(std::to_string(d)).append(".ZIP")) + other();
  }
  board_.write_log("001", log);
  const auto begin = std::chrono::steady_clock::now();
  for (const char* name : {"glean.db", "glean.db-wal", "glean.db-shm"}) fs::remove(name);
  ASSERT_EQ(wait_up_to(start({"import", "001"}), 60000).first, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - begin)
                         .count();
  std::mt19937 random(2027);
  int stopped = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    for (const char* name : {"glean.db", "glean.db-wal", "glean.db-shm"}) fs::remove(name);
    const int sig = std::vector<int>{SIGINT, SIGTERM, SIGHUP}[round % 3];
    const pid_t pid = start({"import", "001"}, "err.txt");
    std::this_thread::sleep_for(std::chrono::microseconds(whole / 4 + random() % (whole / 2 + 1)));
    kill(pid, sig);
    const auto [status, ended] = wait_up_to(pid, 2000);
    EXPECT_TRUE(ended) << "still running 2 s after the signal";
    EXPECT_TRUE(status == 0 || status == 128 + sig) << status;
    // All of the log, or (stopped) nothing of it.
    const int64_t stored = stored_transfers();
    EXPECT_EQ(stored, status == 0 ? 300000 : 0);
    if (status == 128 + sig) {
      ++stopped;
      EXPECT_EQ(file_bytes("err.txt").rfind("gleantop: stopped by SIG", 0), 0u)
          << file_bytes("err.txt");
    }
  }
  EXPECT_GT(stopped, 0) << "no import was caught by its signal";
}

// Bulletins of different lengths written into one file at once, and runs
// killed at any moment: the file is always one whole bulletin.
TEST_F(TopLimitsTest, BulletinsWrittenAtOnceOrKilledLeaveOneWholeBulletin) {
  const std::string path = "c/WC30/DISP/BULL98.BBS";
  const std::vector<std::string> lists[] = {{"files", "--top", "4000"}, {"leechers"}};
  std::vector<std::string> whole;
  for (const auto& list : lists) {
    std::vector<std::string> args{"bulletin", "001", "--out", path};
    args.insert(args.end(), list.begin(), list.end());
    ASSERT_EQ(wait_up_to(start(args), 20000).first, 0);
    whole.push_back(file_bytes(path));
  }
  ASSERT_NE(whole[0].size(), whole[1].size());
  std::mt19937 random(99);
  for (int round = 0; round < 20; ++round) {
    std::vector<pid_t> pids;
    for (int i = 0; i < 6; ++i) {
      std::vector<std::string> args{"bulletin", "001", "--out", path};
      args.insert(args.end(), lists[i % 2].begin(), lists[i % 2].end());
      pids.push_back(start(args));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    kill(pids[round % pids.size()], SIGKILL);
    for (pid_t pid : pids) wait_up_to(pid, 20000);
    const std::string now = file_bytes(path);
    EXPECT_TRUE(now == whole[0] || now == whole[1])
        << "round " << round << ": " << now.size() << " bytes";
  }
}

// A signal while `uploads --exec` waits for a hung command ends the command
// and the run at once, and the upload stays for the next run.
TEST_F(TopLimitsTest, ASignalEndsAHungUploadCommandAndTheUploadStays) {
  ASSERT_EQ(shell(kGleantop + " uploads --new --mark chat > /dev/null"), 0);
  board_.append_log("001", upload("NEW.ZIP"));
  ASSERT_EQ(shell(kGleantop + " import 001 > /dev/null"), 0);
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    const pid_t pid =
        start({"uploads", "--new", "--mark", "chat", "--exec", "sleep 30"}, "err.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(kill(pid, sig), 0);
    const auto [status, ended] = wait_up_to(pid, 3000);
    EXPECT_TRUE(ended) << "still running 3 s after the signal";
    EXPECT_EQ(status, 128 + sig) << file_bytes("err.txt");
  }
  ASSERT_EQ(shell(kGleantop + " uploads --new --mark chat --format text > out.txt"), 0);
  EXPECT_NE(file_bytes("out.txt").find("NEW.ZIP"), std::string::npos) << file_bytes("out.txt");
}

// A signal taken while a large bulletin is written, synced or about to be
// renamed ends the run with 128 + n and keeps the old bulletin whole. The
// run is held (SIGSTOP) while its new file stands beside the old one, so that
// the signal surely comes before the rename.
TEST_F(TopLimitsTest, ASignalWhileABulletinIsWrittenEndsTheRunAndKeepsTheOldOne) {
  board_.write_log("001", many_files_log(150000));
  ASSERT_EQ(shell(kGleantop + " import 001 > /dev/null"), 0);
  const std::string path = "c/WC30/DISP/BULL98.BBS";
  const std::vector<std::string> args{"bulletin", "001", "--out", path, "files", "--top", "150000"};
  const auto beside = [] {
    for (const auto& e : fs::directory_iterator("c/WC30/DISP"))
      if (e.path().filename().string().starts_with(".BULL98.BBS.")) return true;
    return false;
  };
  std::mt19937 random(7);
  int caught = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    write_bytes(path, "the old bulletin\r\n");
    const pid_t pid = start(args, "err.txt");
    int status = 0;
    bool ended = false;
    while (!beside() && !ended) ended = waitpid(pid, &status, WNOHANG) == pid;
    if (ended) continue;
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    kill(pid, SIGSTOP);
    while (waitpid(pid, &status, WUNTRACED) == pid && !WIFSTOPPED(status) && !WIFEXITED(status) &&
           !WIFSIGNALED(status)) {
    }
    if (!WIFSTOPPED(status)) continue;  // it ended before it was held
    const bool before_rename = beside();
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);
    const int code = wait_up_to(pid, 20000).first;
    if (!before_rename) continue;  // renamed already: the end of the run is not looked at here
    ++caught;
    const std::string err = file_bytes("err.txt");
    EXPECT_EQ(code, 128 + SIGTERM) << err;
    EXPECT_EQ(
        err, "gleantop: stopped by SIGTERM: " + path + " not written (the old bulletin is kept)\n");
    EXPECT_EQ(file_bytes(path), "the old bulletin\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator("c/WC30/DISP"), fs::directory_iterator()), 1);
  }
  EXPECT_GT(caught, 3);
}

}  // namespace
}  // namespace glean::top_test
