// The store under faults: a full disk, a damaged file, a file that is no
// database, a newer schema, a lock held past the timeout. Every failure names
// glean.db with the reason, gives status 1 and loses nothing stored.
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "tests/support/small_disk.h"
#include "tests/top/store_query.h"
#include "tests/top/top_test_support.h"

namespace glean::top_test {
namespace {

// Each test puts one obstacle in front of a store in the working directory: a spoiled or foreign
// glean.db, no file at all, no space or a lock. It then runs gleantop through the fixture's board
// and checks status and message, and mostly also that what was on disk is still there. Stored
// counts are read through the store's own wrapper, not through gleantop, so they still work when
// gleantop refuses the file. They all build on this log's two downloads: 2 means nothing was
// added, 3 that one more download got in.
const std::string kLog = sign_on("John", "Smith") + download("DOOM2.ZIP") + download("KEEN4.ZIP");

class StoreFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.add_node("001");
    board_.write_log("001", kLog);
  }
  Board board_;
};

// Both texts are searched for as substrings of stderr, so a caller passes only the telling part of
// the message. The checks are EXPECTs, so a caller goes on to compare the file even when the
// message is wrong.
void expect_failure_naming_store(const RunResult& r, const std::string& reason) {
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("glean.db"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
}

TEST_F(StoreFaultsTest, FileThatIsNoDatabaseIsNeverOverwritten) {
  const std::string text = "these are the sysop's notes, not a database\n";
  write_bytes("glean.db", text);
  // One command that writes the store and one that only reads it; the bytes are compared after
  // each, so a change is pinned to the command that made it.
  for (auto args : {std::vector<std::string>{"import", "001"}, {"show"}}) {
    expect_failure_naming_store(board_.run(args), "file is not a database");
    EXPECT_EQ(file_bytes("glean.db"), text);
  }
}

TEST_F(StoreFaultsTest, DamagedDatabaseIsReportedAndNotOverwritten) {
  ASSERT_EQ(board_.run({"import", "001"}).status, 0);
  // Checkpointed into the main file, then its pages after the first spoiled.
  {
    // The inner scope closes this connection before the file is read as bytes. Pages left in the
    // WAL would be read from there and could hide the damage done to the main file.
    Database db(kStoreName, false, kBusyTimeoutMs);
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  std::string bytes = file_bytes("glean.db");
  ASSERT_GT(bytes.size(), 8192u);
  // The first 4096 bytes stay whole, so the SQLite header still marks the file as a database and
  // the error is "malformed", not "not a database". The filler depends only on the offset: byte
  // 4096 becomes 0, byte 4097 becomes 7.
  for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  write_bytes("glean.db", bytes);
  board_.append_log("001", download("MORE.ZIP"));
  const RunResult r = board_.run({"import", "001"});
  expect_failure_naming_store(r, "malformed");
  EXPECT_EQ(file_bytes("glean.db"), bytes);
}

TEST_F(StoreFaultsTest, NewerSchemaIsRefusedUnchanged) {
  ASSERT_EQ(board_.run({"import", "001"}).status, 0);
  {
    Database db(kStoreName, false, kBusyTimeoutMs);
    db.exec("PRAGMA user_version=99");
  }
  board_.append_log("001", download("MORE.ZIP"));
  for (auto args : {std::vector<std::string>{"import", "001"}, {"show"}})
    expect_failure_naming_store(board_.run(args), "schema version 99 is newer");
  // The two transfers of the first import: MORE.ZIP, appended after the version was raised, must
  // not have gone in.
  EXPECT_EQ(stored_transfers(), 2);
}

TEST_F(StoreFaultsTest, OtherProgramsDatabaseIsLeftAlone) {
  {
    Database db(kStoreName, true, kBusyTimeoutMs);
    db.exec("CREATE TABLE mine (x)");
  }
  expect_failure_naming_store(board_.run({"import", "001"}), "not a gleantop store");
  // The one entry is the table "mine"; a refusal that came after gleantop had created its own
  // tables would leave more.
  EXPECT_EQ(store_integer("SELECT count(*) FROM sqlite_schema"), 1);
  // Its journal as it was: not switched to WAL on the way to the refusal.
  EXPECT_FALSE(std::filesystem::exists("glean.db-wal"));
  // WAL mode is recorded in the database file, so a fresh connection would still see it had the
  // import switched it.
  Database db(kStoreName, false, kBusyTimeoutMs);
  Statement mode(db, "PRAGMA journal_mode");
  ASSERT_TRUE(mode.step());
  EXPECT_EQ(mode.text(0), "delete");
}

TEST_F(StoreFaultsTest, OlderSchemaIsUpgraded) {
  // A store of version 0: an empty database file that another run created.
  { Database db(kStoreName, true, kBusyTimeoutMs); }
  // With no tables and version 0 the file is taken as a store to fill, unlike the database above
  // that already holds a foreign table.
  ASSERT_EQ(board_.run({"import", "001"}).status, 0);
  EXPECT_EQ(store_integer("PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(stored_transfers(), 2);
}

// Every path under the working directory.
std::set<std::string> files_here() {
  // A set, so two listings compare equal whatever order the directory is walked in. It holds paths
  // only, not contents.
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
    files.insert(entry.path().string());
  return files;
}

// Where no store is yet, a command that reads it (or takes back a rule kept
// in it) says so and makes nothing: no store, no -wal or -journal beside it,
// no bulletin, no site.
TEST_F(StoreFaultsTest, MissingStoreForACommandThatReadsItIsSaidAndNothingIsMade) {
  const std::vector<std::vector<std::string>> commands = {
      {"show"},
      {"show", "callers", "--format", "csv"},
      {"names"},
      {"unhide", "John Smith"},
      {"unmerge", "John Smith"},
      {"status"},
      {"status", "--format", "json"},
      {"uploads", "--new", "--mark", "chat"},
      {"bulletin", "001", "--out", "C:\\WC30\\DISP\\BULL98.BBS"},
      {"site", "web"},
  };
  const std::set<std::string> before = files_here();
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const RunResult r = board_.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "gleantop: glean.db: No such file or directory (no store here yet: run gleantop "
              "import first)\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(files_here(), before);
  }
}

TEST_F(StoreFaultsTest, FullDiskRollsTheImportBack) {
  // A small tmpfs of its own: the store fills it. It holds a new store (pages
  // of 16 KiB: some 450 KiB with its WAL) but not the second log's.
  const std::string mount_point = board_.dir() / "small";
  SmallDisk disk(mount_point, "800k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  // The import runs with the small disk as its working directory, so the node record has to be
  // there too.
  std::filesystem::copy_file("GLEANSET.001", mount_point + "/GLEANSET.001");
  std::string big = kLog;
  // The big log begins with the one already imported and adds F0.ZIP to F7999.ZIP, so the second
  // import has 8000 new transfers to store.
  for (int i = 0; i < 8000; ++i)
    big += download(std::string("F").append(std::to_string(i)).append(".ZIP"));
  board_.write_log("001", kLog);
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(mount_point);
  ASSERT_EQ(board_.run({"import", "001"}).status, 0);
  const int64_t before = stored_transfers();
  board_.write_log("001", big);
  const RunResult r = board_.run({"import", "001"});
  expect_failure_naming_store(r, "full");
  // Equal to the count before, so no part of the failed import was kept, not even the rows that
  // still fitted.
  EXPECT_EQ(stored_transfers(), before);
  // The working directory leaves the small disk before the disk object goes out of scope; a file
  // system that is some process's working directory is busy and cannot be unmounted normally.
  std::filesystem::current_path(here);
}

TEST_F(StoreFaultsTest, LockHeldPastTheTimeoutNamesTheStore) {
  ASSERT_EQ(board_.run({"import", "001"}).status, 0);
  board_.append_log("001", download("MORE.ZIP"));
  Database holder(kStoreName, false, kBusyTimeoutMs);
  // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait until the first write.
  holder.exec("BEGIN IMMEDIATE");
  Database waiter(kStoreName, false, 200);  // a short wait for the test
  const auto start = std::chrono::steady_clock::now();
  try {
    WriteTransaction tx(waiter);
    FAIL() << "the write lock was taken twice";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("glean.db"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
  }
  // Shows that the waiter really waited instead of failing at once; 150 leaves some slack below
  // its 200 ms timeout.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  holder.exec("ROLLBACK");
  EXPECT_EQ(board_.run({"import", "001"}).status, 0);
  // Once the lock is released the same import goes through: two transfers from before plus
  // MORE.ZIP.
  EXPECT_EQ(stored_transfers(), 3);
}

TEST_F(StoreFaultsTest, BulletinToAFullDeviceFails) {
  ASSERT_EQ(board_.run({"import", "001"}).status, 0);
  // Linux's /dev/full opens normally and fails each write with "no space", so the error arises
  // while writing, not on opening.
  const RunResult r = board_.run({"bulletin", "001", "--out", "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/dev/full: cannot write: No space left on device"), std::string::npos)
      << r.err;
}

TEST_F(StoreFaultsTest, BulletinNeverOverwritesTheFilesTheBoardsComeFrom) {
  ASSERT_EQ(board_.run({"import", "001"}).status, 0);
  write_bytes("gleanrol.out", "\"a\"\r\n");
  // The output path may be a DOS path or differ in case from the real file, so the real path is
  // kept apart for comparing bytes.
  struct Case {
    std::string out, what, file;  // the path given, what it is, that file's own path
  } cases[] = {{"glean.db", "the store", "glean.db"},
               {"GLEANSET.001", "the node record", "GLEANSET.001"},
               {"gleanset.001", "the node record", "GLEANSET.001"},  // another spelling
               {"C:\\WC30\\ACTIVITY.001", "the activity log", board_.log_path("001")},
               {"c/wc30/../WC30/ACTIVITY.001", "the activity log", board_.log_path("001")},
               {"GLEANROL.OUT", "the import file", "gleanrol.out"}};
  for (const Case& c : cases) {
    const std::string before = file_bytes(c.file);
    // Replacing and adding must both be refused, as either would change the file.
    for (bool add : {false, true}) {
      std::vector<std::string> args{"bulletin", "001", "--out", c.out};
      if (add) args.push_back("--add");
      const RunResult r = board_.run(args);
      EXPECT_EQ(r.status, 1) << c.out;
      EXPECT_NE(r.err.find("not written: it is " + c.what), std::string::npos) << r.err;
    }
    EXPECT_EQ(file_bytes(c.file), before) << c.out;
  }
  EXPECT_EQ(stored_transfers(), 2);
}

TEST(Usage, WrongCommandLinesGiveStatusTwo) {
  Board board;
  // Status 2 is for a command line that is wrong in itself, 1 for a command that failed. The first
  // entry is a call with no arguments; others have valid options that clash, such as a range from
  // 2026-01-02 until 2026-01-01.
  for (auto args : std::vector<std::vector<std::string>>{
           {},
           {"frob"},
           {"import", "--all", "001"},
           {"import", "../x"},
           {"show", "--top", "0"},
           {"show", "--period", "decade"},
           {"show", "bogus"},
           {"show", "--since", "2026-01-02", "--until", "2026-01-01"},
           {"show", "--since", "2026-01-02", "--as-of", "2026-01-01"},
           {"show", "--period", "week", "--until", "2026-01-01"},
           {"bulletin", "001"},
           {"show", "--since", "yesterday"}}) {
    const RunResult r = board.run(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("usage: gleantop"), std::string::npos);
  }
  for (auto args : std::vector<std::vector<std::string>>{
           {"--help"}, {"import", "--help"}, {"show", "--help"}, {"bulletin", "--help"}}) {
    const RunResult r = board.run(args);
    EXPECT_EQ(r.status, 0);
    // Help that was asked for goes to stdout with status 0, while the same usage text after a
    // mistake goes to stderr.
    EXPECT_NE(r.out.find("usage: gleantop"), std::string::npos) << r.out;
  }
  EXPECT_EQ(board.run({"--version"}).out, "gleantop (Glean Roll) " GLEAN_TEST_VERSION "\n");
}

}  // namespace
}  // namespace glean::top_test
