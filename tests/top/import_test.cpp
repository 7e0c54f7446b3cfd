// gleantop import: each transfer stored once, however often it runs and
// whatever became of the log in between.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/top/store_query.h"
#include "tests/top/top_test_support.h"
#include "top/tallies.h"

namespace glean::top_test {
namespace {

using Rows = std::vector<std::string>;

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override { board_.add_node("001"); }
  RunResult import() const { return board_.run({"import", "001"}); }
  Board board_;
};

const std::string kFirstCall = "---------- Node 1 activity for 03-15-96 ----------\r\n" +
                               sign_on("John", "Smith") + download("DOOM2.ZIP") +
                               download("WADTOOLS.ZIP") + other();

TEST_F(ImportTest, RerunAddsNothing) {
  board_.write_log("001", kFirstCall);
  ASSERT_EQ(import().status, 0);
  EXPECT_EQ(stored_transfers(), 2);
  const RunResult again = import();
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "node 001: nothing new\n");
  EXPECT_EQ(stored_transfers(), 2);
}

// Every tally of the store, for all days and of each day, in the order of
// their key, every column (the rates' sums are kept only where a board
// reads them, the protocols' mean rate, and are 0 elsewhere, whichever way
// the tallies were filled).
Rows stored_tallies() {
  Database db(kStoreName, false, kBusyTimeoutMs);
  Statement s(db,
              "SELECT list || ' ' || item || ' ' || day || ' ' || node || ' ' || local || ' ' || "
              "sysop || ' ' || transfers || ' ' || cps_sum || ' ' || cps_count FROM (SELECT * "
              "FROM tallies UNION ALL SELECT list, item, day, node, local, sysop, transfers, "
              "cps_sum, cps_count FROM day_tally_rows) ORDER BY list, day, node, item, local, "
              "sysop");
  Rows rows;
  while (s.step()) rows.emplace_back(s.text(0));
  return rows;
}

// The tallies an import adds are those counted again from the stored
// transfers, whether the store's ids of the names are small or large (an
// import sorts its tallies by a shorter key when they are small).
TEST_F(ImportTest, TalliesAddedAreThoseCountedFromTheTransfersForSmallAndLargeIds) {
  const std::string log = kFirstCall + local_sign_on("Glean", "Roller", "03-16-96") +
                          download("NEWFILES.TXT") + sign_on("Bob", "Miller", "03/17/96") +
                          download("ARJ241.EXE", 0) + upload("MYBBS.ZIP") +
                          sign_on("John", "Smith", "03-17-96") + download("DOOM2.ZIP", 9999);
  const auto counted_again = [] {
    Database db(kStoreName, false, kBusyTimeoutMs);
    rebuild_tallies(db);
  };
  board_.write_log("001", log);
  ASSERT_EQ(import().status, 0);
  const Rows imported = stored_tallies();
  EXPECT_GT(imported.size(), 10u);
  counted_again();
  EXPECT_EQ(stored_tallies(), imported);
  {
    // Names numbered from far above 2^27 on: the next import's new names.
    Database db(kStoreName, false, kBusyTimeoutMs);
    db.exec(
        "INSERT INTO callers (id, first_name, last_name, sysop) VALUES (3000000000, 'A', 'B', 0)");
    db.exec("INSERT INTO files (id, name) VALUES (4000000000, 'A.ZIP')");
    db.exec("INSERT INTO protocols (id, name) VALUES (5000000000, 'Amodem')");
  }
  board_.append_log("001", sign_on("Ann", "Lee", "03-18-96") + download("NEW.ZIP") +
                               download("DOOM2.ZIP") + download("NEW2.ZIP", 1200, "Bimodem") +
                               upload("UP.ZIP") + sign_on("John", "Smith", "03-18-96") +
                               download("NEW.ZIP"));
  ASSERT_EQ(import().status, 0);
  // Ann's downloads and uploads, two new files and a new protocol: each for
  // all days on all nodes, and for its day on the node; Ann's call for its
  // day only (the calls' tallies are kept by day), by caller and by caller
  // and hour.
  EXPECT_EQ(store_integer("SELECT count(*) FROM tallies WHERE item > 3000000000"), 5);
  EXPECT_EQ(
      store_integer("SELECT count(*) FROM day_tally_rows WHERE item > 3000000000 AND list <= 8"),
      7);
  const Rows grown = stored_tallies();
  counted_again();
  EXPECT_EQ(stored_tallies(), grown);
}

// The runs of ids by day (transfer_days), through which a period of the
// lists of callers and files is counted, cover every dated transfer once
// with its own day: imports in steps, two nodes' runs between each other's,
// more transfers than one statement stores, days met again later, undated
// transfers before the first date.
TEST_F(ImportTest, DayRunsCoverEveryDatedTransferOnceWithItsDay) {
  board_.add_node("002");
  std::string log;
  char text[32];
  for (int day = 1; day <= 12; ++day) {
    // Day 3 comes back after day 9; the first transfers have no date.
    std::snprintf(text, sizeof text, "03-%02d-96", day == 10 ? 3 : day);
    if (day > 1) log += sign_on("Amy", "Able", text);
    for (int i = 0; i < 300; ++i) {
      std::snprintf(text, sizeof text, "F%d.ZIP", i % 37);
      log += download(text);
    }
  }
  const auto dated_days = [](const char* sql) {
    Database db(kStoreName, false, kBusyTimeoutMs);
    Statement s(db, sql);
    Rows rows;
    while (s.step()) {
      std::string row = std::to_string(s.integer(0));
      row += ' ';
      row += std::to_string(s.integer(1));
      rows.push_back(row);
    }
    return rows;
  };
  for (size_t at : {size_t{5000}, size_t{40000}, log.size()}) {
    for (const char* node : {"001", "002"}) {
      board_.write_log(node, log.substr(0, at));
      ASSERT_EQ(board_.run({"import", node}).status, 0);
    }
  }
  const Rows runs = dated_days(
      "SELECT t.id, d.day FROM transfer_days d JOIN transfer_rows t ON t.id BETWEEN d.first_id "
      "AND d.last_id ORDER BY t.id");
  EXPECT_EQ(runs,
            dated_days("SELECT id, day FROM transfer_rows WHERE day IS NOT NULL ORDER BY id"));
  EXPECT_EQ(runs.size(), 2u * 11 * 300);
  // A period's list counts the transfers of its days, as the store has them.
  const int64_t counted = store_integer(
      "SELECT count(*) FROM transfers t JOIN files f ON f.id = t.file_id WHERE f.name = 'F0.ZIP' "
      "AND t.date BETWEEN '1996-03-03' AND '1996-03-04'");
  EXPECT_EQ(counted, 2 * 3 * 9);  // both nodes, day 3 twice and day 4
  const std::string files = board_.csv({"files", "--since", "1996-03-03", "--until", "1996-03-04"});
  EXPECT_NE(files.find("\r\n1,F0.ZIP," + std::to_string(counted) + "\r\n"), std::string::npos)
      << files;
}

TEST_F(ImportTest, GrownLogAddsOnlyItsNewTransfersWithTheCallerBeforeTheResumePoint) {
  board_.write_log("001", kFirstCall);
  ASSERT_EQ(import().status, 0);
  // John is still on: his next download follows the resume point.
  board_.append_log(
      "001", download("KEEN4.ZIP") + sign_on("Mary", "Jones", "03-16-96") + upload("MYBBS.ZIP"));
  const RunResult r = import();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "node 001: 2 transfers and 1 call added\n");
  EXPECT_EQ(stored_rows(),
            (Rows{"John Smith DOOM2.ZIP 1996-03-15", "John Smith WADTOOLS.ZIP 1996-03-15",
                  "John Smith KEEN4.ZIP 1996-03-15", "Mary Jones MYBBS.ZIP 1996-03-16"}));
}

TEST_F(ImportTest, ImportInStepsStoresWhatOneImportOfTheWholeLogStores) {
  // With a line of 1,157 characters (read as pieces of 499, as gleanrol reads
  // it) that holds a download in its second piece.
  const std::string long_line = "08:43 * " + std::string(491, 'x') + "      * File [PIECE.ZIP] " +
                                "downloaded via Zmodem (CPS = 7) " + std::string(600, 'y') + "\r\n";
  const std::string log = kFirstCall + long_line + local_sign_on("Glean", "Roller", "03-16-96") +
                          download("NEWFILES.TXT") + sign_on("Bob", "Miller", "03/17/96") +
                          download("ARJ241.EXE") + download("LHA213.EXE");
  // Cut anywhere, one import after each growth.
  expect_steps_store_as_one_import(
      board_, log, {1, 97}, [this] { return import(); }, stored_rows, doubled_transfers);
  EXPECT_EQ(stored_rows().size(), 6u);
}

TEST_F(ImportTest, SignOnWithoutSpeedStopsTheImportThereAsGleanrolDoes) {
  // The line holds a download in its first piece of 499 and the sign-on that
  // the rules cannot take in its second.
  const std::string first_piece = download("IN.ZIP").substr(0, download("IN.ZIP").size() - 2);
  board_.write_log("001", kFirstCall + first_piece + std::string(499 - first_piece.size(), ' ') +
                              "08:50 Ann Lee [NEW] at somewhere bps on Node 1\r\n" +
                              download("AFTER.ZIP"));
  for (int run = 0; run < 2; ++run) {
    const RunResult r = import();
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("ACTIVITY.001: line 6: a sign-on without a connect speed"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(stored_transfers(), 2);
  }
}

TEST_F(ImportTest, HalfWrittenLastLineWaitsForTheNextImport) {
  const std::string line = download("KEEN4.ZIP");
  board_.write_log("001", kFirstCall + line.substr(0, 20));
  ASSERT_EQ(import().status, 0);
  EXPECT_EQ(stored_transfers(), 2);
  board_.append_log("001", line.substr(20));
  ASSERT_EQ(import().status, 0);
  EXPECT_EQ(stored_rows().back(), "John Smith KEEN4.ZIP 1996-03-15");
  EXPECT_EQ(stored_transfers(), 3);
  // A whole line without CR LF at the very end waits too.
  board_.append_log("001", "08:45 * File [LAST.ZIP] downloaded via Zmodem (CPS = 1)");
  ASSERT_EQ(import().status, 0);
  EXPECT_EQ(stored_transfers(), 3);
}

// An end-of-file byte ends the log for the board's programs: a last line
// right before it is whole, without its CR LF, and is imported once, as
// gleanrol takes it; what follows the byte is never read.
TEST_F(ImportTest, LastLineBeforeAnEndOfFileByteIsWhole) {
  board_.write_log("001", kFirstCall + "08:45 * File [LAST.ZIP] downloaded via Zmodem (CPS = 1)" +
                              "\x1A" + download("AFTER.ZIP"));
  ASSERT_EQ(import().status, 0);
  EXPECT_EQ(stored_rows().back(), "John Smith LAST.ZIP 1996-03-15");
  EXPECT_EQ(stored_transfers(), 3);
  board_.append_log("001", download("LATER.ZIP"));
  const RunResult again = import();
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(stored_transfers(), 3) << "nothing after the end-of-file byte, nothing twice";
}

// A log that is not the one read before: its transfers are added, and what
// came from the old log stays.
struct NewLogCase {
  const char* name;
  std::string next_log;  // after the first call was imported
  int64_t added;
};

class NewLogTest : public ImportTest, public ::testing::WithParamInterface<NewLogCase> {};

TEST_P(NewLogTest, IsRecognisedAndImportedFromItsStart) {
  board_.write_log("001", kFirstCall);
  ASSERT_EQ(import().status, 0);
  const NewLogCase& c = GetParam();
  // Replaced in place: same name, same inode.
  board_.write_log("001", c.next_log);
  const RunResult r = import();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(stored_transfers(), 2 + c.added);
  EXPECT_EQ(doubled_transfers(), 0);
  EXPECT_EQ(stored_rows().front(), "John Smith DOOM2.ZIP 1996-03-15");
}

// The same size as the first log, so neither name nor size tells them apart.
std::string same_size_other_log() {
  std::string log = sign_on("Mary", "Jones") + download("DOOM2.ZIP") + download("WADTOOLS.ZIP");
  log += other(std::string(kFirstCall.size() - log.size() - 8, 'x'));
  return log;
}

INSTANTIATE_TEST_SUITE_P(
    Logs, NewLogTest,
    ::testing::Values(NewLogCase{"rotated", sign_on("Mary", "Jones") + download("KEEN4.ZIP"), 1},
                      NewLogCase{"same_size", same_size_other_log(), 2},
                      NewLogCase{"truncated", std::string(), 0},
                      NewLogCase{"restarted_then_grown",
                                 "---------- Node 1 activity for 03-16-96 ----------\r\n" +
                                     sign_on("Bob", "Miller", "03-16-96") + download("A.ZIP") +
                                     download("B.ZIP") + download("C.ZIP") + download("D.ZIP"),
                                 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportTest, RotatedLogThatComesBackIsKnownAgain) {
  board_.write_log("001", kFirstCall);
  ASSERT_EQ(import().status, 0);
  std::filesystem::rename(board_.log_path("001"), board_.log_path("001") + ".old");
  board_.write_log("001", sign_on("Mary", "Jones") + download("KEEN4.ZIP"));
  ASSERT_EQ(import().status, 0);
  // The old log, back under its name (another inode) and grown by one line.
  std::filesystem::remove(board_.log_path("001"));
  std::filesystem::rename(board_.log_path("001") + ".old", board_.log_path("001"));
  board_.append_log("001", download("LAST.ZIP"));
  ASSERT_EQ(import().status, 0);
  EXPECT_EQ(stored_transfers(), 4);
  EXPECT_EQ(doubled_transfers(), 0);
}

// Calls `from` to `to` (one download each), of callers named with `tag`.
std::string calls(int from, int to, const std::string& tag = "Caller") {
  std::string text;
  for (int i = from; i <= to; ++i) {
    const std::string number = std::to_string(i);
    std::string file = "F";
    file += number;
    file += ".ZIP";
    text += sign_on(tag, number);
    text += download(file);
  }
  return text;
}

int64_t transfers_on_the_nodes_board(const Board& board) {
  const std::string csv = board.csv({"nodes", "--with-sysop", "--with-local"});
  const size_t comma = csv.rfind(',');
  return comma == std::string::npos ? 0 : std::stoll(csv.substr(comma + 1));
}

// A log put back to an earlier copy of itself (a restored backup, a crash
// that lost its end) is that log: what it shares with the stored log is not
// stored again, whether it then grows over what it had lost or with calls
// of its own.
TEST_F(ImportTest, EarlierCopyOfAStoredLogAddsOnlyWhatIsNotStored) {
  const std::string heading = "---------- Node 1 activity for 03-15-96 ----------\r\n";
  board_.write_log("001", heading + calls(1, 200));
  ASSERT_EQ(import().out, "node 001: 200 transfers and 200 calls added (a new log)\n");
  board_.write_log("001", heading + calls(1, 100));
  EXPECT_EQ(import().out, "node 001: 0 transfers and 0 calls added\n");
  EXPECT_EQ(transfers_on_the_nodes_board(board_), 200);
  EXPECT_EQ(import().out, "node 001: nothing new\n");
  // Grown again by what it had lost, then past it.
  board_.append_log("001", calls(101, 150));
  EXPECT_EQ(import().out, "node 001: 0 transfers and 0 calls added\n");
  board_.append_log("001", calls(151, 203));
  EXPECT_EQ(import().out, "node 001: 3 transfers and 3 calls added\n");
  EXPECT_EQ(transfers_on_the_nodes_board(board_), 203);
  // Put back again, and grown with calls the stored log never had.
  board_.write_log("001", heading + calls(1, 150));
  EXPECT_EQ(import().out, "node 001: 0 transfers and 0 calls added\n");
  board_.append_log("001", calls(1, 5, "Newer"));
  EXPECT_EQ(import().out, "node 001: 5 transfers and 5 calls added\n");
  EXPECT_EQ(transfers_on_the_nodes_board(board_), 208);
  EXPECT_EQ(stored_rows().back(), "Newer 5 F5.ZIP 1996-03-15");
  // An earlier copy of that one, and of the first: nothing new in either.
  for (const std::string& copy :
       {heading + calls(1, 150) + calls(1, 2, "Newer"), heading + calls(1, 20)}) {
    board_.write_log("001", copy);
    EXPECT_EQ(import().out, "node 001: 0 transfers and 0 calls added\n");
  }
  board_.write_log("001", heading + calls(1, 150) + calls(1, 6, "Newer"));
  EXPECT_EQ(import().out, "node 001: 1 transfer and 1 call added\n");
  EXPECT_EQ(transfers_on_the_nodes_board(board_), 209);
  EXPECT_EQ(doubled_transfers(), 0);
  EXPECT_EQ(store_integer("SELECT count(*) FROM call_rows"), 209);
}

TEST_F(ImportTest, TransferDatesComeFromTheSignOnOrTheLastDateBefore) {
  board_.write_log("001",
                   download("EARLY.ZIP") +  // before any date: none
                       "---------- Node 1 activity for 12-31-99 ----------\r\n" +
                       download("NOCALLER.ZIP") +
                       "08:41 Ann Lee [NORMAL] at 2400 bps on Node 1\r\n" +  // no date
                       download("ANN.ZIP") + sign_on("Tom", "King", "01/01/00") +
                       other("* Node 1 activity for 01-02-00") + download("TOM.ZIP") +
                       sign_on("Sue", "Ray", "02-29-80") + download("SUE.ZIP"));
  ASSERT_EQ(import().status, 0);
  EXPECT_EQ(stored_rows(),
            (Rows{"  EARLY.ZIP -", "  NOCALLER.ZIP 1999-12-31", "Ann Lee ANN.ZIP 1999-12-31",
                  "Tom King TOM.ZIP 2000-01-01", "Sue Ray SUE.ZIP 1980-02-29"}));
}

TEST_F(ImportTest, MissingRecordOrLogIsReportedAndTheOtherNodesAreImported) {
  board_.add_node("002");
  board_.add_node("003");
  board_.write_log("001", kFirstCall);
  board_.write_log("003", kFirstCall);
  const RunResult r = board_.run({"import", "001", "002", "004", "003"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ACTIVITY.002: cannot open the activity log: No such file"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("GLEANSET.004: cannot read the node record"), std::string::npos) << r.err;
  EXPECT_EQ(store_integer("SELECT count(DISTINCT node) FROM transfers"), 2);
  EXPECT_EQ(stored_transfers(), 4);
}

}  // namespace
}  // namespace glean::top_test
