// A store of an older schema version, upgraded in place when the program
// opens it: every stored transfer comes through as it was, and every board
// and the bulletin come out as from a store made by this version.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/top/store_query.h"
#include "tests/top/top_test_support.h"
#include "top/schema.h"
#include "top/sqlite_db.h"

namespace glean::top_test {
namespace {

// Every column of every transfer, as SQL literals (NULL, '' and numbers apart).
std::vector<std::string> transfer_literals(const char* store) {
  Database db(store, false, kBusyTimeoutMs);
  Statement s(db,
              "SELECT quote(id) || ',' || quote(log_id) || ',' || quote(line) || ',' || "
              "quote(byte_offset) || ',' || quote(node) || ',' || quote(date) || ',' || "
              "quote(time) || ',' || quote(caller_id) || ',' || quote(security) || ',' || "
              "quote(direction) || ',' || quote(file_id) || ',' || quote(protocol_id) || ',' || "
              "quote(rate) || ',' || quote(cps) || ',' || quote(connect_speed) || ',' || "
              "quote(local) FROM transfers ORDER BY id");
  std::vector<std::string> rows;
  while (s.step()) rows.emplace_back(s.text(0));
  return rows;
}

// A new store file of schema version 1, without rows.
void make_version_1_store(Database& db) {
  db.exec(schema_upgrade(0));
  db.exec("PRAGMA user_version=1");
}

TEST(SchemaUpgrade, FromVersion1KeepsEveryColumnOfEveryTransfer) {
  TempDir dir;
  {
    Database db(kStoreName, true, kBusyTimeoutMs);
    make_version_1_store(db);
    db.exec(
        "INSERT INTO logs VALUES (1, '001', '/x/ACTIVITY.001', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
        "x'00', 0, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z'), (2, '002', "
        "'/x/ACTIVITY.002', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, x'00', 0, '2026-01-01T00:00:00Z', "
        "'2026-01-01T00:00:00Z');"
        "INSERT INTO callers VALUES (1, 'John', 'Smith', 0), (2, 'Glean', 'Roller', 1);"
        "INSERT INTO files VALUES (1, 'DOOM2.ZIP'), (2, 'KEEN4.ZIP');"
        "INSERT INTO protocols VALUES (1, 'Zmodem'), (2, 'local');");
    // Each way a value was stored: no date, no time, a rate that is no
    // number, one with a leading zero, an empty one, a local transfer, the
    // first and last dates of two-digit years, the time "99:99" the rules let by.
    db.exec(
        "INSERT INTO transfers VALUES "
        "(1, 1, 3, 120, '001', NULL, '', 1, 'NORMAL', 'D', 1, 1, 'N/A', NULL, '14400', 0),"
        "(2, 1, 4, 180, '001', '1996-03-15', '08:45', 1, 'NORMAL', 'D', 2, 1, '0300', 300, "
        "'14400', 0),"
        "(3, 1, 7, 260, '001', '1980-01-01', '00:00', 1, 'NORMAL', 'U', 2, 1, '1650', 1650, "
        "'14400', 0),"
        "(4, 2, 2, 60, '002', '2079-12-31', '23:59', 2, 'SYSOP', 'D', 1, 2, '9999', 9999, "
        "'local', 1),"
        "(5, 2, 9, 400, '002', '2000-02-29', '99:99', 2, '', 'U', 1, 2, '', NULL, '', 1),"
        "(6, 2, 12, 520, '002', '1996-03-16', '12:07', 1, 'NORMAL', 'D', 1, 1, '0', 0, "
        "'28800', 0),"
        "(7, 1, 8, 300, '001', '1980-01-01', '00:01', 1, 'NORMAL', 'D', 1, 1, '1650', 1650, "
        "'14400', 0)");
  }
  std::vector<std::string> before = transfer_literals(kStoreName);
  ASSERT_EQ(before.size(), 7u);
  {
    Database db(kStoreName, false, kBusyTimeoutMs);
    open_store(db);
    EXPECT_EQ(schema_version(db), kSchemaVersion);
  }
  // The logs are gone, so the rates that may not be their lines' own are
  // dropped: an upload's (the connect speed), a local transfer's 9999 mark,
  // a download's that repeats the transfer's before it in its log (carried
  // over). The others stay as they were.
  before[2] = "3,1,7,260,'001','1980-01-01','00:00',1,'NORMAL','U',2,1,'',NULL,'14400',0";
  before[3] = "4,2,2,60,'002','2079-12-31','23:59',2,'SYSOP','D',1,2,'',NULL,'local',1";
  before[6] = "7,1,8,300,'001','1980-01-01','00:01',1,'NORMAL','D',1,1,'',NULL,'14400',0";
  EXPECT_EQ(transfer_literals(kStoreName), before);
}

// An upgrade holds the store's write lock for seconds on a large store (the
// lock timeout of other processes is 10 s): another process that would
// upgrade it too waits for it, says so once, and then finds it upgraded.
TEST(SchemaUpgrade, AnotherProcessWaitsForTheUpgradeAndSaysSo) {
  TempDir dir;
  Database upgrading(kStoreName, true, kBusyTimeoutMs);
  for (int version = 0; version < kSchemaVersion - 1; ++version)
    upgrading.exec(schema_upgrade(version));
  upgrading.exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion - 1)).c_str());
  upgrading.exec("PRAGMA journal_mode=WAL");
  upgrading.exec("BEGIN IMMEDIATE");
  std::atomic<bool> told{false}, failed{false};
  std::string failure;  // read once the thread is joined
  std::thread other([&] {
    try {
      Database db(kStoreName, false, /*busy_ms=*/50);
      open_store(db, [&told] { told = true; });
      EXPECT_EQ(schema_version(db), kSchemaVersion);
    } catch (const StoreError& e) {
      failure = e.what();
      failed = true;
    }
  });
  while (!told && !failed) std::this_thread::yield();
  upgrading.exec("COMMIT");
  other.join();
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(told);
}

// A store made at version 4 or 5 before the calls' day spans were kept:
// the upgrade makes them from its calls, and imports go on.
TEST(SchemaUpgrade, AStoreWithoutTheCallsDaySpansGetsThem) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("Amy", "Able", "03-15-96") + download("A.ZIP") +
                             sign_on("Bob", "Miller", "03-16-96") + download("B.ZIP"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  {
    Database db(kStoreName, false, kBusyTimeoutMs);
    db.exec("DROP TABLE call_spans; DROP TABLE transfer_days; PRAGMA user_version=6");
  }
  board.append_log("001", sign_on("Cy", "Day", "03-17-96") + download("C.ZIP"));
  const RunResult r = board.run({"import", "001"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(store_integer("SELECT count(*) FROM call_rows k JOIN call_spans s ON k.id BETWEEN "
                          "s.first_id AND s.last_id AND k.day = s.day"),
            3);
}

// Two nodes' logs: callers on both, a SysOp, local transfers, several days.
const std::string kLog1 = "---------- Node 1 activity for 03-14-96 ----------\r\n" +
                          download("EARLY.ZIP") + sign_on("John", "Smith", "03-14-96") +
                          download("DOOM2.ZIP") + download("KEEN4.ZIP", 2200, "Ymodem") +
                          upload("MYGAME.ZIP") + local_sign_on("Glean", "Roller", "03-15-96") +
                          download("DOOM2.ZIP", 9999, "local") +
                          sign_on("Amy", "Able", "03-15-96") + download("DOOM2.ZIP", 1400);
const std::string kLog2 = sign_on("Amy", "Able", "03-16-96") + download("KEEN4.ZIP") +
                          upload("LEVELS.ZIP") + sign_on("John", "Smith", "03-16-96") +
                          download("DOOM2.ZIP", 1100, "Xmodem");

// Every board as `gleantop show` gives it, and the bulletin's bytes.
std::vector<std::string> every_board(const Board& board) {
  std::vector<std::string> out;
  const std::vector<std::vector<std::string>> choices = {
      {},
      {"--with-sysop"},
      {"--with-local"},
      {"--with-sysop", "--with-local"},
      {"--node", "002"},
      {"--period", "month", "--as-of", "1996-03-20"},
      {"--period", "today", "--as-of", "1996-03-15"},
      {"--since", "1996-03-15", "--until", "1996-03-15"},
  };
  for (const char* list : {"leechers", "uploaders", "files", "protocols", "nodes"})
    for (const char* format : {"text", "csv", "json"})
      for (const std::vector<std::string>& choice : choices) {
        std::vector<std::string> args = {"show", list, "--format", format};
        args.insert(args.end(), choice.begin(), choice.end());
        const RunResult r = board.run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        out.push_back(r.out);
      }
  const RunResult bulletin =
      board.run({"bulletin", "001", "--out", "c/WC30/DISP/BULL98.BBS", "leechers", "files"});
  EXPECT_EQ(bulletin.status, 0) << bulletin.err;
  out.push_back(file_bytes("c/WC30/DISP/BULL98.BBS"));
  return out;
}

TEST(SchemaUpgrade, FromVersion1GivesTheBoardsOfAStoreMadeNow) {
  Board board;
  board.add_node("001");
  board.add_node("002");
  board.write_log("001", kLog1);
  board.write_log("002", kLog2);
  ASSERT_EQ(board.run({"import", "001", "002"}).status, 0);
  // Another SysOp set than the stored one: these boards count the transfers
  // themselves instead of the tallies.
  const auto with_other_sysop = [&board] {
    board.add_node("003", "Amy", "Able");
    std::vector<std::string> boards = every_board(board);
    std::filesystem::remove(node_config_file_name("003"));
    return boards;
  };
  const std::vector<std::string> made_now = every_board(board);
  const std::vector<std::string> made_now_other = with_other_sysop();
  const std::vector<std::string> rows = transfer_literals(kStoreName);
  ASSERT_FALSE(rows.empty());

  // The same store in version 1: every table's rows (the transfers in the
  // shape version 1 kept them, which the view of today shows).
  {
    Database old("old.db", true, kBusyTimeoutMs);
    make_version_1_store(old);
    old.exec("ATTACH 'glean.db' AS now");
    for (const char* table : {"callers", "sysops", "files", "protocols"})
      old.exec(("INSERT INTO main." + std::string(table) + " SELECT * FROM now." + table).c_str());
    old.exec(
        "INSERT INTO main.logs SELECT id, node, path, device, inode, file_size, change_ns, "
        "read_to, lines, head_size, head_hash, tail_size, tail_hash, state, stopped_line, "
        "first_import, last_import FROM now.logs");
    old.exec("INSERT INTO main.transfers SELECT * FROM now.transfers ORDER BY id");
    // The tallies as version 1 kept them: every list per day.
    old.exec(
        "INSERT INTO main.tallies SELECT t.list, t.item, t.day, t.node, t.local, c.sysop, "
        "count(*), ifnull(sum(t.rated), 0), count(t.rated) FROM (SELECT l.list, CASE l.list "
        "WHEN 3 THEN r.file_id WHEN 4 THEN r.protocol_id WHEN 5 THEN 0 ELSE r.caller_id END AS "
        "item, ifnull(CAST(julianday(r.date) - 2440587.5 AS INTEGER), -1) AS day, r.node, "
        "r.local, r.caller_id, CASE l.list WHEN 4 THEN r.cps END AS rated FROM main.transfers r "
        "JOIN (SELECT 1 AS list, 'D' AS dir UNION ALL SELECT 2, 'U' UNION ALL SELECT 3, 'D' "
        "UNION ALL SELECT 4, '' UNION ALL SELECT 5, '') l ON l.dir IN ('', r.direction) "
        "WHERE l.list <> 1 AND l.list <> 2 OR r.caller_id IN (SELECT id FROM main.callers "
        "WHERE first_name <> '' OR last_name <> '')) t JOIN main.callers c ON c.id = "
        "t.caller_id GROUP BY 1, 2, 3, 4, 5, 6");
    // As version 1 stored them: an upload's rate was the caller's connect
    // speed. The logs are still there: the upgrade reads each line's own.
    old.exec("UPDATE main.transfers SET rate = connect_speed, cps = 14400 WHERE direction = 'U'");
    old.exec("DETACH now");
  }
  for (const char* name : {"glean.db", "glean.db-wal", "glean.db-shm"})
    std::filesystem::remove(name);
  std::filesystem::rename("old.db", kStoreName);
  ASSERT_EQ(store_integer("PRAGMA user_version"), 1);

  EXPECT_EQ(every_board(board), made_now);
  EXPECT_EQ(store_integer("PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(transfer_literals(kStoreName), rows);
  EXPECT_EQ(with_other_sysop(), made_now_other);
  // And it goes on as a store made now: a grown log adds its new transfers.
  board.append_log("002", download("LATE.ZIP"));
  const RunResult more = board.run({"import", "001", "002"});
  EXPECT_EQ(more.status, 0) << more.err;
  EXPECT_EQ(stored_transfers(), static_cast<int64_t>(rows.size()) + 1);
}

}  // namespace
}  // namespace glean::top_test
