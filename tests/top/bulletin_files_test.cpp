// Where `gleantop bulletin --out` may write, and how: never over a file that
// the boards are made of or that a record names (through any spelling,
// letter case or link, whether the file exists yet or not), and always
// beside the old copy, renamed into its place when whole.
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/small_disk.h"
#include "tests/top/store_query.h"
#include "tests/top/top_test_support.h"

namespace glean::top_test {
namespace {

namespace fs = std::filesystem;

const std::string kLog = sign_on("John", "Smith") + download("DOOM2.ZIP");

class BulletinFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.add_node("001");
    board_.add_node("002");
    board_.write_log("001", kLog);
    board_.write_log("002", kLog);
    ASSERT_EQ(board_.run({"import", "001", "002"}).status, 0);
  }
  RunResult bulletin(const std::string& out, bool add = false) {
    std::vector<std::string> args{"bulletin", "001", "--out", out};
    if (add) args.push_back("--add");
    return board_.run(args);
  }
  Board board_;
};

// Every file below exists or not as the case says; none is written by any
// spelling of it, with or without --add.
TEST_F(BulletinFilesTest, RefusesEveryFileOfTheBoard) {
  fs::create_directories("elsewhere");
  // A log the store has read whose record is gone since.
  board_.add_node("003");
  board_.write_log("003", kLog);
  ASSERT_EQ(board_.run({"import", "003"}).status, 0);
  fs::rename(board_.log_path("003"), "elsewhere/OLD.003");
  {
    Database db(kStoreName, false, kBusyTimeoutMs);
    Statement move(db, "UPDATE logs SET path = ?1 WHERE node = '003'");
    move.bind(1, board_.dir() / "elsewhere/OLD.003").run();
  }
  fs::remove("GLEANSET.003");
  write_bytes("c/WC30/DISP/HELLO9.BBS", "node 2's hello screen\r\n");
  fs::create_symlink(board_.dir() / "GLEANSET.002", "elsewhere/link-to-record");
  fs::create_symlink("../c/WC30/DISP/BULL99.BBS", "elsewhere/link-to-bulletin");  // dangling
  struct Case {
    std::string out, what;  // the path given; what it is
  } cases[] = {
      {"GLEANSET.002", "the node record"},  // another node's record
      {"gleanset.002", "the node record"},
      {"elsewhere/link-to-record", "the node record"},
      {"C:\\WC30\\ACTIVITY.002", "the activity log"},  // another node's log
      {"c/WC30/../wc30/activity.002", "the activity log"},
      {"elsewhere/OLD.003", "the activity log"},  // read by the store, no record names it
      {"ELSEWHERE/old.003", "the activity log"},
      {"C:\\WC30\\DISP\\HELLO9.BBS", "a node's hello file"},  // exists
      {"c/wc30/disp/bull99.bbs", "a node's bulletin"},        // does not exist yet
      {"elsewhere/link-to-bulletin", "a node's bulletin"},    // a link to it
      {"glean.db-wal", "the store"},
      {"GLEAN.DB-SHM", "the store"},
      {"glean.db-journal", "the store"},    // not there now
      {"GLEANROL.OUT", "the import file"},  // not there now
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const bool existed = fs::exists(c.out);
    const std::string before = existed ? file_bytes(c.out) : "";
    for (bool add : {false, true}) {
      const RunResult r = bulletin(c.out, add);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("not written: it is " + c.what), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(fs::exists(c.out), existed);
    if (existed) {
      EXPECT_EQ(file_bytes(c.out), before);
    }
  }
  EXPECT_FALSE(fs::exists("c/WC30/DISP/BULL99.BBS"));
  EXPECT_EQ(stored_transfers(), 3);
  // A file a record names is told with its node.
  const RunResult hello = bulletin("C:\\WC30\\DISP\\HELLO9.BBS");
  EXPECT_EQ(hello.err, "gleantop: " + board_.dir() / "c/WC30/DISP/HELLO9.BBS" +
                           ": not written: it is a node's hello file " +
                           board_.dir() / "c/WC30/DISP/HELLO9.BBS (node 001)\n");
}

// A log moved aside after it was read (the store still has its old name) is
// known by what it is; a copy of it is another file and is written.
TEST_F(BulletinFilesTest, RefusesALogMovedAsideAfterItWasRead) {
  fs::create_directories("elsewhere");
  fs::rename(board_.log_path("002"), "elsewhere/ACTIVITY.002.1");
  const std::string log = file_bytes("elsewhere/ACTIVITY.002.1");
  for (const std::string out : {"elsewhere/ACTIVITY.002.1", "ELSEWHERE/activity.002.1"}) {
    SCOPED_TRACE(out);
    const RunResult r = bulletin(out);
    EXPECT_EQ(r.status, 1);
    // Named as found, whatever the letter case given.
    EXPECT_EQ(r.err, "gleantop: elsewhere/ACTIVITY.002.1: not written: it is the activity log " +
                         board_.log_path("002") + " (node 002)\n");
  }
  EXPECT_EQ(file_bytes("elsewhere/ACTIVITY.002.1"), log);
  fs::copy_file("elsewhere/ACTIVITY.002.1", "elsewhere/COPY.002");
  EXPECT_EQ(bulletin("elsewhere/COPY.002").status, 0);
  EXPECT_NE(file_bytes("elsewhere/COPY.002"), log);
}

TEST_F(BulletinFilesTest, IsWrittenBesideTheOldCopyAndTakesItsPlace) {
  const std::string path = "c/WC30/DISP/BULL98.BBS";
  write_bytes(path, "the old bulletin\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  struct stat old_st;
  ASSERT_EQ(stat(path.c_str(), &old_st), 0);
  const RunResult r = bulletin("C:\\WC30\\DISP\\BULL98.BBS");
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_NE(st.st_ino, old_st.st_ino) << "a new file took the old one's place";
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(file_bytes(path).find("John Smith"), std::string::npos);
  // Nothing left beside it.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator("c/WC30/DISP")) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"BULL98.BBS"});
}

TEST_F(BulletinFilesTest, ALinkStaysALinkAndItsFileIsReplaced) {
  write_bytes("boards/BULL98.BBS", "old\r\n");
  fs::create_symlink(board_.dir() / "boards/BULL98.BBS", "c/WC30/DISP/BULL98.BBS");
  ASSERT_EQ(bulletin("C:\\WC30\\DISP\\BULL98.BBS").status, 0);
  EXPECT_TRUE(fs::is_symlink("c/WC30/DISP/BULL98.BBS"));
  EXPECT_NE(file_bytes("boards/BULL98.BBS").find("John Smith"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator("boards"), fs::directory_iterator()), 1);
}

// A disk that fills while the new bulletin is written: the old one stays as
// it was, and nothing is left beside it.
TEST_F(BulletinFilesTest, AFailedWriteLeavesTheOldFileWhole) {
  std::string log = sign_on("John", "Smith");
  for (int i = 0; i < 400; ++i)
    log += download(std::string("FILE").append(std::to_string(i)).append(".ZIP"));
  board_.write_log("001", log);
  ASSERT_EQ(board_.run({"import", "001"}).status, 0);
  SmallDisk disk(board_.dir() / "c/WC30/DISP", "8k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const std::string path = "c/WC30/DISP/BULL98.BBS";
  write_bytes(path, "the old bulletin\r\n");
  const RunResult r = board_.run(
      {"bulletin", "001", "--out", "C:\\WC30\\DISP\\BULL98.BBS", "files", "--top", "400"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("BULL98.BBS: cannot write: No space left on device"), std::string::npos)
      << r.err;
  EXPECT_EQ(file_bytes(path), "the old bulletin\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator("c/WC30/DISP"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace glean::top_test
