// Sixteen nodes at once: sixteen real gleanrol processes, each with a large
// log of its own, released at the same moment and all appending to the one
// gleanrol.out of the board directory. The file must hold exactly the sum of
// their transfers, every line whole, each node's lines in its own order, and
// each node's bulletin its own pages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fault_support.h"

namespace glean::faults {
namespace {

constexpr int kNodes = 16;
constexpr int kCallers = 1000, kPerCaller = 25;  // 25,000 transfers a node

std::string node_id(int node) {
  char id[12];  // room for any int: the compiler cannot know that node < 1000
  std::snprintf(id, sizeof id, "%03d", node);
  return id;
}

std::string bulletin_name(int node) { return "BULL" + node_id(node) + ".BBS"; }

class ConcurrencyTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    for (int node = 1; node <= kNodes; ++node) {
      NodeConfig c = board_record(node_id(node));
      set_field(c.bulletin_path, "C:\\WC30\\DISP\\" + bulletin_name(node));
      set_field(c.create_hello, "N");
      write_record("GLEANSET." + node_id(node), c);
      logs_.push_back(make_activity_log(node, kCallers, kPerCaller));
      write_bytes(drive_ / "WC30" / ("ACTIVITY." + node_id(node)), logs_.back().log);
    }
  }

  // Runs all nodes at once; every one must end with status 0.
  void run_all_nodes() {
    StartGate gate;
    std::vector<Spawned> runs;
    for (int node = 1; node <= kNodes; ++node)
      runs.push_back(
          spawn_gleanrol(dir_, node_id(node), dir_ / ("console." + node_id(node)), &gate));
    gate.release();
    for (size_t i = 0; i < runs.size(); ++i)
      EXPECT_EQ(runs[i].wait(), 0)
          << file_bytes(dir_ / ("console." + node_id(static_cast<int>(i) + 1)));
  }

  // gleanrol.out, after `prefix`, split into its lines by node (the two digits
  // after "Node"); every line must be one of the lines some node writes.
  void expect_import_file(const std::string& prefix) {
    const std::string import = file_bytes("gleanrol.out");
    size_t expected_size = prefix.size();
    for (const ActivityLog& a : logs_) expected_size += a.import().size();
    ASSERT_EQ(import.size(), expected_size) << "the sum of every node's transfers";
    ASSERT_EQ(import.compare(0, prefix.size(), prefix), 0);
    std::map<int, std::vector<std::string>> by_node;
    size_t torn = 0;
    for (size_t at = prefix.size(); at < import.size();) {
      const size_t lf = import.find('\n', at);
      ASSERT_NE(lf, std::string::npos) << "the file ends inside a line";
      const std::string line = import.substr(at, lf + 1 - at);
      at = lf + 1;
      const int node = line.rfind("\"Node", 0) == 0 ? std::atoi(line.c_str() + 5) : 0;
      if (node < 1 || node > kNodes || line.size() < 2 || line[line.size() - 2] != '\r') {
        ++torn;
        continue;
      }
      by_node[node].push_back(line);
    }
    EXPECT_EQ(torn, 0u) << "lines that are not whole import lines";
    for (int node = 1; node <= kNodes; ++node)
      EXPECT_TRUE(by_node[node] == logs_[node - 1].import_lines)
          << "node " << node << "'s lines, in order";
  }

  void expect_bulletins() {
    const size_t transfers = kCallers * kPerCaller;
    for (int node = 1; node <= kNodes; ++node) {
      const std::string bulletin = file_bytes(drive_ / "WC30" / "DISP" / bulletin_name(node));
      EXPECT_EQ(count_lines(bulletin), 25 * (transfers / 18 + 1) - 1) << bulletin_name(node);
    }
  }

  std::vector<ActivityLog> logs_;
};

TEST_F(ConcurrencyTest, SixteenNodesAppendToOneImportFile) {
  run_all_nodes();
  expect_import_file("");
  expect_bulletins();
}

TEST_F(ConcurrencyTest, SixteenNodesAppendAfterLinesAlreadyThere) {
  const std::string earlier =
      "\"Earlier\",\"Run\",\"OLD.ZIP\",\"\",\"\",\"\",\"D\",\"1\",\"Zmodem\",\"\"\r\n";
  write_bytes("gleanrol.out", earlier);
  run_all_nodes();
  expect_import_file(earlier);
}

}  // namespace
}  // namespace glean::faults

namespace glean::faults {
namespace {

// Polls `done` every millisecond for at most a minute (a sanitizer run on a
// busy machine is slow, but a test must not hang); false when it never held.
bool eventually(const std::function<bool()>& done) {
  for (int ms = 0; ms < 60 * 1000; ++ms) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// The child has ended (it is left for Spawned::wait to collect).
bool has_exited(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Two nodes, the import file ending with an end-of-file byte: node 001 has
// found the byte and is held just before it cuts it off when node 002 starts;
// node 002 must neither cut the byte a second time nor have its lines cut off
// by node 001's cut, made at the length seen before it appended. Node 001 is
// let go once node 002 has found the import file's lock taken (or, were there
// no lock, has finished).
TEST_F(ConcurrencyTest, EndOfFileByteRemovalLosesNoOtherNodesLine) {
  const std::string earlier =
      "\"Earlier\",\"Run\",\"OLD.ZIP\",\"\",\"\",\"\",\"D\",\"1\",\"Zmodem\",\"\"\r\n";
  write_bytes("gleanrol.out", earlier + "\x1A");
  const fs::path held_at_cut = dir_ / "held.marker", release = dir_ / "held.release";
  const fs::path found_busy = dir_ / "busy.marker";
  const std::string preload = std::string("LD_PRELOAD=") + IMPORT_RACE_PATH;
  const std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  const Spawned held = spawn_gleanrol(dir_, "001", dir_ / "console.001", nullptr,
                                      {preload, "GLEAN_HELD_MARKER=" + held_at_cut.string(),
                                       "GLEAN_HELD_RELEASE=" + release.string(), asan});
  const bool reached = eventually([&] { return fs::exists(held_at_cut) || has_exited(held.pid); });
  EXPECT_TRUE(reached && fs::exists(held_at_cut)) << "node 001 never reached the cut";
  const Spawned other = spawn_gleanrol(dir_, "002", dir_ / "console.002", nullptr,
                                       {preload, "GLEAN_BUSY_MARKER=" + found_busy.string(), asan});
  EXPECT_TRUE(eventually([&] { return fs::exists(found_busy) || has_exited(other.pid); }));
  write_bytes(release, "");
  EXPECT_EQ(other.wait(), 0) << file_bytes(dir_ / "console.002");
  EXPECT_EQ(held.wait(), 0) << file_bytes(dir_ / "console.001");
  const std::string import = file_bytes("gleanrol.out");
  EXPECT_EQ(import.size(), earlier.size() + logs_[0].import().size() + logs_[1].import().size());
  EXPECT_EQ(import.find('\x1A'), std::string::npos);
}

}  // namespace
}  // namespace glean::faults
