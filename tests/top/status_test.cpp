// gleantop status: what each node's last import did, and the exit status a
// monitor reads (1 for a failed, missing or too old import).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/top/store_query.h"
#include "tests/top/top_test_support.h"
#include "top/civil_date.h"

namespace glean {
namespace {

using top_test::Board;
using top_test::download;
using top_test::sign_on;

// Today as the log writes it: MM-DD-YY.
std::string log_today() {
  // The day is the local one, since a board's log carries local dates. Each part has two digits
  // with leading zeros, the year cut to its last two: 5 March 1996 gives 03-05-96.
  const CivilDate d = civil_from_day(local_today());
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", d.month, d.day, d.year % 100);
  return text;
}

// An empty part is found in every text, so callers pass the wording they expect.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Three transfers are stored, but only John's two downloads carry today's date. The import must
// therefore report 3 added while the day's figures say 2 transfers and 1 call; Jane's call of 1996
// counts for the first only.
TEST(Status, TellsEachNodesLastImportAndTodaysTransfers) {
  Board board;
  board.add_node("001");
  board.add_node("002");
  board.write_log("001", sign_on("JOHN", "DOE", log_today()) + download("A.ZIP") +
                             download("B.ZIP") + sign_on("JANE", "ROE", "03-15-96") +
                             download("C.ZIP"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);

  // Node 002 was never imported: the monitor is told.
  const auto before = board.run({"status"});
  EXPECT_EQ(before.status, 1);
  EXPECT_TRUE(has(before.out, "node 002: never imported\n")) << before.out;

  // An empty log is enough: its import succeeds with nothing to add, which turns node 002 from
  // never imported to well and the exit status from 1 to 0.
  board.write_log("002", "");
  ASSERT_EQ(board.run({"import", "002"}).status, 0);
  const auto r = board.run({"status"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Taken from the file itself, so the test holds whatever length the helpers' log lines have. The
  // same number is expected twice, as the log has been read to its end.
  const std::string size = std::to_string(file_bytes(board.log_path("001")).size());
  EXPECT_TRUE(has(r.out, "node 001: well\n  log: C:\\WC30\\ACTIVITY.001\n  file: " +
                             board.log_path("001") + "\n  last import: "))
      << r.out;
  EXPECT_TRUE(has(r.out, " by import: 3 transfers added\n  read: " + size + " bytes of " + size +
                             "\n  today: 2 transfers, 1 call\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, "node 002: well\n")) << r.out;

  const auto json = board.run({"status", "--format", "json"});
  EXPECT_EQ(json.status, 0);
  // The path is escaped twice, once for JSON and once for C++: four backslashes here are two in
  // the output and one in the path.
  EXPECT_TRUE(has(json.out,
                  "\"ok\": true, \"nodes\": [{\"node\": \"001\", \"log\": "
                  "\"C:\\\\WC30\\\\ACTIVITY.001\""))
      << json.out;
  EXPECT_TRUE(
      has(json.out,
          "\"by\": \"import\", \"ok\": true, \"added\": 3, \"problem\": null}, "
          "\"read_to\": " +
              size + ", \"log_size\": " + size +
              ", \"transfers_today\": 2, \"calls_today\": 1, \"watch\": null, \"ok\": true"))
      << json.out;
}

TEST(Status, AFailedLastImportIsAFault) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("JOHN", "DOE") + download("A.ZIP"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  // With the log gone the second import fails, yet its run is still recorded, and status judges
  // the node by that latest run and not by the good one before it.
  std::filesystem::remove(board.log_path("001"));
  EXPECT_EQ(board.run({"import", "001"}).status, 1);

  const auto r = board.run({"status"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "node 001: the last import failed\n")) << r.out;
  EXPECT_TRUE(has(r.out, ", not there now\n")) << r.out;
  EXPECT_TRUE(has(r.out, " by import: failed: ")) << r.out;
  const auto json = board.run({"status", "--format", "json"});
  EXPECT_TRUE(has(json.out, "\"ok\": false, \"nodes\"")) << json.out;
  EXPECT_TRUE(has(json.out, "\"fault\": \"the last import failed\"")) << json.out;

  // The next import that works makes it well again.
  board.write_log("001", sign_on("JOHN", "DOE") + download("A.ZIP"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  EXPECT_EQ(board.run({"status"}).status, 0);
}

TEST(Status, AnImportOlderThanMaxAgeIsAFault) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("JOHN", "DOE") + download("A.ZIP"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  EXPECT_EQ(board.run({"status", "--max-age", "1"}).status, 0);
  {
    // The inner block closes this connection to the store before the next status command opens its
    // own.
    Database db(kStoreName, false, kBusyTimeoutMs);
    db.exec(
        "UPDATE import_runs SET started = '2026-12-30T10:00:00Z', "
        "finished = '2026-12-30T10:00:01Z'");
  }
  // Age alone is no fault: without --max-age the same store passes.
  EXPECT_EQ(board.run({"status"}).status, 0);
  const auto r = board.run({"status", "--max-age", "24"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "node 001: the last import is older than 24 hours\n")) << r.out;
  // The limit is in hours, so this one is about 114 years.
  EXPECT_EQ(board.run({"status", "--max-age", "1000000"}).status, 0);
}

// Node 001 has no import and would make the status 1 if it were looked at, so the 0 shows that the
// list leaves it out. The entry "2" stands for node 002.
TEST(Status, TheNodesOfTheConfigurationAreTheOnesTold) {
  Board board;
  board.add_node("001");
  board.add_node("002");
  board.write_log("002", sign_on("JOHN", "DOE") + download("A.ZIP"));
  ASSERT_EQ(board.run({"import", "002"}).status, 0);
  write_bytes("glean.toml", "nodes = [\"2\"]\n");
  const auto r = board.run({"status"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(has(r.out, "node 001"));

  // A configuration that is wrong is told too, and is a fault.
  write_bytes("glean.toml", "nodes = 2\n");
  // With the list unusable, status goes back to the nodes it finds itself, so node 001 appears
  // again. Being never imported, it would give 1 on its own; the message on standard error is what
  // shows the configuration was reported.
  const auto wrong = board.run({"status"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_TRUE(has(wrong.err, "gleantop: glean.toml:1: nodes: ")) << wrong.err;
  EXPECT_TRUE(has(wrong.out, "node 001: never imported")) << wrong.out;
}

// A node whose record is gone: a fault when glean.toml names it (the watch
// cannot follow it), none when it is only a node the store knows (taken out).
TEST(Status, ANamedNodeWithoutItsRecordIsAFault) {
  Board board;
  board.add_node("001");
  board.add_node("002");
  board.write_log("001", sign_on("JOHN", "DOE") + download("A.ZIP"));
  board.write_log("002", sign_on("JANE", "ROE") + download("B.ZIP"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  ASSERT_EQ(board.run({"import", "002"}).status, 0);
  std::filesystem::remove("GLEANSET.002");

  // Node 002 is still listed from its import in the store, with the record's trouble as a remark
  // under a node that is well.
  const auto all = board.run({"status"});
  EXPECT_EQ(all.status, 0) << all.out;
  EXPECT_TRUE(has(all.out, "node 002: well\n  record: GLEANSET.002: ")) << all.out;

  write_bytes("glean.toml", "nodes = [\"1\", \"2\"]\n");
  const auto named = board.run({"status"});
  EXPECT_EQ(named.status, 1) << named.out;
  EXPECT_TRUE(has(named.out, "node 001: well\n")) << named.out;
  EXPECT_TRUE(has(named.out, "node 002: its record cannot be read\n  record: GLEANSET.002: "))
      << named.out;
  EXPECT_TRUE(has(board.run({"status", "--format", "json"}).out,
                  "\"fault\": \"its record cannot be read\"}"));

  // A record that is there and cannot be read is a fault in any case.
  std::filesystem::remove("glean.toml");
  // A directory under the record's name exists but cannot be read as a file, even by root, whom
  // file permissions would not stop.
  std::filesystem::create_directory("GLEANSET.002");
  const auto unreadable = board.run({"status"});
  EXPECT_EQ(unreadable.status, 1) << unreadable.out;
  EXPECT_TRUE(has(unreadable.out, "node 002: its record cannot be read\n")) << unreadable.out;
}

TEST(Status, WithoutAStoreOrWithAWrongCommandLine) {
  Board board;
  const auto none = board.run({"status"});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(has(none.err, "gleantop: glean.db: ")) << none.err;
  // There is still no store, so 2 instead of 1 shows that a wrong command line is told apart from
  // a missing store. The first element spells out its type so that the list's element type can be
  // deduced; the last argument names the failing case.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"status", "--format", "csv"},
        {"status", "--max-age", "0"},
        {"status", "--max-age", "soon"},
        {"status", "001"},
        {"status", "--top", "3"}})
    EXPECT_EQ(board.run(args).status, 2) << args.back();
}

TEST(Status, ImportRunsAreKeptForTheLastRunsOfANodeOnly) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("JOHN", "DOE") + download("A.ZIP"));
  // Sixty runs go past the limit, so at least nine of them must have been deleted for the count
  // below to hold.
  for (int i = 0; i < 60; ++i) ASSERT_EQ(board.run({"import", "001"}).status, 0);
  EXPECT_LE(top_test::store_integer("SELECT count(*) FROM import_runs"), 51);
  // The highest id is the newest run. The log did not change after the first import, so this run
  // added nothing, and its row must be among those kept.
  EXPECT_EQ(top_test::store_integer("SELECT added FROM import_runs ORDER BY id DESC LIMIT 1"), 0);
}

}  // namespace
}  // namespace glean
