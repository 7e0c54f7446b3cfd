// gleantop's command line and files: node ids and which nodes an import
// takes, logs that are not regular files, DOS paths a shell has eaten, what
// a bulletin run says, CSV that a spreadsheet cannot run, and messages that
// show bytes of records and logs as '?'.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "common/record/node_records.h"
#include "tests/top/store_query.h"
#include "tests/top/top_test_support.h"

namespace glean::top_test {
namespace {

namespace fs = std::filesystem;

const std::string kLog = sign_on("John", "Smith") + download("DOOM2.ZIP");

bool has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

TEST(NodeIds, OneOrTwoDigitsArePaddedAsGleansetPadsThem) {
  Board board;
  board.add_node("007");
  board.add_node("012");
  board.write_log("007", kLog);
  board.write_log("012", kLog + download("KEEN4.ZIP"));
  const RunResult r = board.run({"import", "7", "12"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "node 007: 1 transfer and 1 call added (a new log)\n"
            "node 012: 2 transfers and 1 call added (a new log)\n");
  EXPECT_EQ(board.csv({"nodes", "--node", "7"}), "rank,node,transfers\r\n1,007,1\r\n");
  const RunResult b = board.run({"bulletin", "7", "--out", "c/WC30/DISP/BULL98.BBS"});
  EXPECT_EQ(b.status, 0) << b.err;
}

// Whatever the command, a node id that is not 1 to 3 letters or digits (as
// gleanset makes records of them) is a wrong command line (status 2), refused
// with one message that says what one is.
TEST(NodeIds, AnythingButOneToThreeLettersOrDigitsIsACommandLineError) {
  Board board;
  board.add_node("001");
  for (const char* id : {"0001", "abcd", "-1x", "..", "1 2", "", "0", "1_"}) {
    SCOPED_TRACE(id);
    const std::string said = std::string("gleantop: not a node id: ") + id +
                             " (a node id is 1 to 3 letters or digits, as in 001 or 7)\n";
    for (const auto& args : {std::vector<std::string>{"import", id},
                             {"import", "001", id},
                             {"bulletin", id, "--out", "B.BBS"},
                             {"show", "nodes", "--node", "001", id}}) {
      const RunResult r = board.run(args);
      EXPECT_EQ(r.status, 2) << args[0];
      EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), said) << args[0];
    }
  }
  EXPECT_FALSE(fs::exists("glean.db"));
}

// A node of letters, as gleanset makes one (GLEANSET.ABC; "ab" is 0AB), is a
// node as any other: a missing record is status 1, naming the records there.
TEST(NodeIds, LettersAreANodeIdAsGleansetTakesThem) {
  Board board;
  board.add_node("001");
  for (const char* id : {"abc", "ab", "1a"}) {
    SCOPED_TRACE(id);
    const RunResult r = board.run({"import", id});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string record = std::string("GLEANSET.") + padded_node(id);
    EXPECT_NE(r.err.find(record + ": cannot read the node record"), std::string::npos) << r.err;
  }
}

TEST(NodeIds, AMissingRecordSaysWhichRecordsThereAre) {
  Board board;
  board.add_node("001");
  board.add_node("002");
  for (auto args : {std::vector<std::string>{"import", "7"}, {"bulletin", "7", "--out", "B.BBS"}}) {
    const RunResult r = board.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err,
                    "GLEANSET.007: cannot read the node record: No such file or directory "
                    "(the records here: GLEANSET.001, GLEANSET.002)"))
        << r.err;
  }
}

TEST(NodeIds, ANodeTheStoreHasNeverSeenIsAnError) {
  Board board;
  for (const char* node : {"001", "002", "003"}) board.add_node(node);
  board.write_log("001", kLog);
  board.write_log("003", kLog);
  ASSERT_EQ(board.run({"import", "001", "003"}).status, 0);
  for (auto args : {std::vector<std::string>{"show", "--node", "2"},
                    {"show", "--node", "001", "004"},
                    {"bulletin", "001", "--out", "B.BBS", "--node", "002"}}) {
    const RunResult r = board.run(args);
    EXPECT_EQ(r.status, 1) << args.back();
    EXPECT_TRUE(has(r.err, "was never imported (the store has nodes 001, 003)")) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists("B.BBS"));
  EXPECT_EQ(board.run({"show", "--node", "3"}).status, 0);
}

TEST(NodeIds, ImportWithoutANodeTakesEveryRecordHere) {
  Board board;
  for (const char* node : {"001", "002", "010"}) {
    board.add_node(node);
    board.write_log(node, kLog);
  }
  fs::rename("GLEANSET.010", "gleanset.010");  // any letter case
  write_bytes("GLEANSET.HLP", "the editor's help, no record");
  for (auto args : {std::vector<std::string>{"import"}, {"import", "--all"}}) {
    const RunResult r = board.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "node 001: ") && has(r.out, "node 002: ") && has(r.out, "node 010: "))
        << r.out;
  }
  EXPECT_EQ(stored_transfers(), 3);
  for (const char* node : {"001", "002"}) fs::remove(node_config_file_name(node));
  fs::remove("gleanset.010");
  const RunResult none = board.run({"import"});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(has(none.err, "no node records (GLEANSET.nnn) here")) << none.err;
}

// A log that is no regular file is refused at once, named, and the nodes
// after it are imported. A FIFO that nobody writes is opened by the watch
// below after a while, if the import still waits for it: the test then fails
// instead of hanging.
TEST(LogOpening, ALogThatIsNoRegularFileIsRefusedWithoutWaiting) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* what;
  } cases[] = {
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); },
       "not a regular file: a FIFO"},
      {"directory", [](const std::string& p) { fs::create_directories(p); }, "Is a directory"},
      {"device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
       "not a regular file: a character device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.add_node("001");
    board.add_node("002");
    c.make(board.log_path("001"));
    board.write_log("002", kLog);
    std::promise<void> done;
    std::thread watch([&, finished = done.get_future()] {
      if (finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
      const int fd = open(board.log_path("001").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    });
    const RunResult r = board.run({"import", "001", "002"});
    done.set_value();
    watch.join();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gleantop: node 001: " + board.log_path("001") +
                         ": cannot open the activity log: " + c.what + "\n");
    EXPECT_EQ(r.out, "node 002: 1 transfer and 1 call added (a new log)\n");
  }
}

TEST(DosPaths, ADriveWithoutABackslashAfterItIsRefused) {
  Board board;
  board.add_node("001");
  board.write_log("001", kLog);
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  // The quoted form is built from the path given where the drive shows it.
  const struct {
    const char* path;
    const char* quoted;
  } cases[] = {{"C:WC30DISPBULL98.BBS", "--out 'C:\\WC30\\DISP\\BULL98.BBS'"},
               {"c:wc30dispnews.bbs", "--out 'c:\\wc30\\disp\\news.bbs'"},
               {"c:BULL98.BBS", "with its backslashes, as in --out 'c:\\DIR\\NAME'"},
               {"C:", "with its backslashes, as in --out 'C:\\DIR\\NAME'"}};
  for (const auto& c : cases) {
    const RunResult r = board.run({"bulletin", "001", "--out", c.path});
    EXPECT_EQ(r.status, 2) << c.path;
    EXPECT_TRUE(has(r.err, "a drive with no backslash after it")) << r.err;
    EXPECT_TRUE(has(r.err, "quote it")) << r.err;
    EXPECT_TRUE(has(r.err, c.quoted)) << r.err;
  }
  EXPECT_FALSE(fs::exists("c/WC30DISPBULL98.BBS"));
  EXPECT_FALSE(fs::exists("C:WC30DISPBULL98.BBS"));
}

TEST(BulletinRun, SaysWhatItWrote) {
  Board board;
  board.add_node("001");
  std::string log = sign_on("John", "Smith");
  for (int i = 0; i < 20; ++i)
    log += download(std::string("F").append(std::to_string(i)).append(".ZIP"));
  board.write_log("001", log);
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  const std::string path = board.dir() / "c/WC30/DISP/BULL98.BBS";
  const RunResult r = board.run({"bulletin", "001", "--out", "C:\\WC30\\DISP\\BULL98.BBS", "files",
                                 "leechers", "--top", "20"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, path + ": 3 pages written (files, leechers)\n");
  const RunResult add =
      board.run({"bulletin", "001", "--out", "C:\\WC30\\DISP\\BULL98.BBS", "nodes", "--add"});
  EXPECT_EQ(add.out, path + ": 1 page added (nodes)\n");
}

TEST(Csv, ACellThatBeginsLikeAFormulaIsText) {
  Board board;
  board.add_node("001");
  const std::string log = sign_on("=HYPERLINK(\"x\")", "+Plus") + download("-DASH0.ZIP") +
                          download("-DASH0.ZIP") + download("-DASH0.ZIP") +
                          sign_on("@SUM(A1)", "Smith") + download("=1+2.ZIP") +
                          download("=1+2.ZIP");
  board.write_log("001", log);
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  EXPECT_EQ(board.csv({"leechers"}),
            "rank,first_name,last_name,transfers\r\n"
            "1,\"'=HYPERLINK(\"\"x\"\")\",'+Plus,3\r\n"
            "2,'@SUM(A1),Smith,2\r\n");
  EXPECT_EQ(board.csv({"files"}), "rank,file,transfers\r\n1,'-DASH0.ZIP,3\r\n2,'=1+2.ZIP,2\r\n");
  // Text and JSON keep the names as they are.
  const RunResult json = board.run({"show", "files", "--format", "json"});
  EXPECT_TRUE(has(json.out, "\"-DASH0.ZIP\"") && has(json.out, "\"=1+2.ZIP\"")) << json.out;
  const RunResult text = board.run({"show", "leechers"});
  EXPECT_TRUE(has(text.out, "=HYPERLINK(\"x\")") && !has(text.out, "'=")) << text.out;
}

// A record's path and a log's bytes reach the sysop's terminal as '?' where
// a terminal would take them as controls, as gleanrol shows them.
TEST(Messages, BytesFromRecordsAndLogsAreNoControls) {
  Board board;
  NodeConfig c = default_node_config("001");
  set_field(c.activity_log_path, "C:\\\x1b]2;PWNED\a\x1b[2J\n");
  write_bytes("GLEANSET.001", std::string_view(reinterpret_cast<const char*>(&c), sizeof c));
  const RunResult r = board.run({"import", "001"});
  EXPECT_EQ(r.status, 1);
  for (char control : {'\x1b', '\a', '\r'})
    EXPECT_EQ(r.err.find(control), std::string::npos) << r.err;
  EXPECT_TRUE(has(r.err, "?]2;PWNED??[2J?")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
}  // namespace glean::top_test
