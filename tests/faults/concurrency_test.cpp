// Sixteen nodes at once: sixteen real gleanrol processes, each with a large
// log of its own, released at the same moment and all appending to the one
// gleanrol.out of the board directory. The file must hold exactly the sum of
// their transfers, every line whole, each node's lines in its own order, and
// each node's bulletin its own pages.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/faults/fault_support.h"

namespace glean::faults {
namespace {

constexpr int kNodes = 16;
constexpr int kCallers = 1000, kPerCaller = 25;  // 25,000 transfers a node

std::string node_id(int node) {
  char id[4];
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
      runs.push_back(spawn_gleanrol(dir_, node_id(node), dir_ / ("console." + node_id(node)), &gate));
    gate.release();
    for (size_t i = 0; i < runs.size(); ++i)
      EXPECT_EQ(runs[i].wait(), 0) << read_bytes(dir_ / ("console." + node_id(static_cast<int>(i) + 1)));
  }

  // gleanrol.out, after `prefix`, split into its lines by node (the two digits
  // after "Node"); every line must be one of the lines some node writes.
  void expect_import_file(const std::string& prefix) {
    const std::string import = read_bytes("gleanrol.out");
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
      EXPECT_TRUE(by_node[node] == logs_[node - 1].import_lines) << "node " << node << "'s lines, in order";
  }

  void expect_bulletins() {
    const size_t transfers = kCallers * kPerCaller;
    for (int node = 1; node <= kNodes; ++node) {
      const std::string bulletin = read_bytes(drive_ / "WC30" / "DISP" / bulletin_name(node));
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
  const std::string earlier = "\"Earlier\",\"Run\",\"OLD.ZIP\",\"\",\"\",\"\",\"D\",\"1\",\"Zmodem\",\"\"\r\n";
  write_bytes("gleanrol.out", earlier);
  run_all_nodes();
  expect_import_file(earlier);
}

}  // namespace
}  // namespace glean::faults
