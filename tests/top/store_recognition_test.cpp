// A store is known as gleantop's by its own tables, before anything of the
// file is switched or written: another program's SQLite database is refused
// with one line and left byte for byte as it was, journal mode and all,
// whatever its user_version says.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/top/store_query.h"
#include "tests/top/top_test_support.h"
#include "top/schema.h"
#include "top/sqlite_db.h"

namespace glean::top_test {
namespace {

std::string journal_mode() {
  Database db(kStoreName, false, kBusyTimeoutMs);
  Statement mode(db, "PRAGMA journal_mode");
  return mode.step() ? std::string(mode.text(0)) : "";
}

TEST(StoreRecognition, AnotherProgramsDatabaseIsRefusedUntouched) {
  struct Case {
    const char* tables;
    int user_version;
    const char* journal;
  } cases[] = {
      {"CREATE TABLE notes(x)", 0, "delete"},
      {"CREATE TABLE notes(x)", 1, "delete"},
      {"CREATE TABLE notes(x)", 2, "delete"},
      {"CREATE TABLE notes(x)", kSchemaVersion + 1, "delete"},
      {"CREATE TABLE notes(x)", 1, "wal"},
      // Tables of gleantop's names that are not gleantop's.
      {"CREATE TABLE logs(id, path); CREATE TABLE callers(x); CREATE TABLE files(name); "
       "CREATE TABLE protocols(name); CREATE TABLE tallies(x)",
       2, "delete"},
      // No tables, but a version: a database another program has begun.
      {"CREATE TABLE t(x); DROP TABLE t", 1, "delete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tables) + " / user_version " + std::to_string(c.user_version) +
                 " / " + c.journal);
    Board board;
    board.add_node("001");
    board.write_log("001", sign_on("John", "Smith") + download("DOOM2.ZIP"));
    {
      Database db(kStoreName, true, kBusyTimeoutMs);
      db.exec(("PRAGMA journal_mode=" + std::string(c.journal)).c_str());
      db.exec(c.tables);
      db.exec(("PRAGMA user_version=" + std::to_string(c.user_version)).c_str());
    }
    const std::string bytes = file_bytes(kStoreName);
    // Nothing is made beside it either (a look at a WAL database through an
    // ordinary connection leaves a -wal and a -shm file).
    const bool beside =
        std::filesystem::exists("glean.db-wal") || std::filesystem::exists("glean.db-shm");
    for (auto args : {std::vector<std::string>{"import", "001"},
                      {"show"},
                      {"bulletin", "001", "--out", "BULL.BBS"}}) {
      const RunResult r = board.run(args);
      EXPECT_EQ(r.status, 1) << args[0];
      EXPECT_EQ(r.err.rfind("gleantop: glean.db: not a gleantop store (", 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_TRUE(file_bytes(kStoreName) == bytes) << args[0] << ": the file changed";
      if (!beside) {
        EXPECT_FALSE(std::filesystem::exists("glean.db-wal") ||
                     std::filesystem::exists("glean.db-shm"))
            << args[0] << ": files made beside it";
      }
    }
    EXPECT_FALSE(std::filesystem::exists("BULL.BBS"));
    // Only WAL is kept in the file; any other mode reads back as "delete".
    EXPECT_EQ(journal_mode(), std::string(c.journal) == "wal" ? "wal" : "delete");
  }
}

// A store of this program is still known at every version, whatever else a
// sysop added to it.
TEST(StoreRecognition, OwnStoreWithATableOfTheSysopsIsStillTaken) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("John", "Smith") + download("DOOM2.ZIP"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  {
    Database db(kStoreName, false, kBusyTimeoutMs);
    db.exec("CREATE TABLE my_notes(x)");
  }
  board.append_log("001", download("KEEN4.ZIP"));
  const RunResult r = board.run({"import", "001"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(stored_transfers(), 2);
}

// Another program's database in WAL mode that has commits still in its WAL
// (that program was killed): a look at it must not checkpoint them into the
// database file on its way out.
TEST(StoreRecognition, AForeignWalIsNotCheckpointedIntoItsDatabase) {
  Board board;
  board.add_node("001");
  {
    Database db(kStoreName, true, kBusyTimeoutMs);
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("CREATE TABLE notes(x); INSERT INTO notes VALUES ('kept in the WAL')");
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  ASSERT_TRUE(std::filesystem::exists("glean.db-wal"));
  const std::string bytes = file_bytes(kStoreName), wal = file_bytes("glean.db-wal");
  ASSERT_FALSE(wal.empty());
  for (auto args : {std::vector<std::string>{"import", "001"}, {"show"}}) {
    const RunResult r = board.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("gleantop: glean.db: not a gleantop store (tables notes", 0), 0u)
        << r.err;
    EXPECT_TRUE(file_bytes(kStoreName) == bytes) << "the database file changed";
    EXPECT_TRUE(file_bytes("glean.db-wal") == wal) << "its WAL changed";
  }
}

// A store path that names a FIFO (an open would wait for a writer for ever),
// a directory or a device is refused at once and left alone.
TEST(StoreRecognition, AStoreThatIsNoRegularFileIsRefusedWithoutWaiting) {
  for (const char* kind : {"fifo", "directory", "device"}) {
    SCOPED_TRACE(kind);
    Board board;
    board.add_node("001");
    board.write_log("001", sign_on("John", "Smith") + download("DOOM2.ZIP"));
    if (std::string(kind) == "fifo") {
      ASSERT_EQ(mkfifo(kStoreName, 0644), 0);
    }
    if (std::string(kind) == "directory") std::filesystem::create_directory(kStoreName);
    if (std::string(kind) == "device") std::filesystem::create_symlink("/dev/null", kStoreName);
    for (auto args : {std::vector<std::string>{"import", "001"}, {"show"}}) {
      const RunResult r = board.run(args);
      EXPECT_EQ(r.status, 1) << args[0];
      EXPECT_EQ(r.err, "gleantop: glean.db: not a regular file; left as it is\n") << args[0];
    }
  }
}

}  // namespace
}  // namespace glean::top_test
