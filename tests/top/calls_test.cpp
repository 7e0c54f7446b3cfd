// gleantop import: every sign-on line is a call, stored once with the
// transfers that follow it, however often the import runs and whatever the
// log and the board's clock did in between.
#include <filesystem>

#include "tests/top/store_query.h"
#include "tests/top/top_test_support.h"
#include "top/schema.h"
#include "top/tallies.h"

namespace glean::top_test {
namespace {

using Rows = std::vector<std::string>;

// Every test gets a fresh board whose only node is 001. import() runs the command as a user would
// and returns its status, out and err, so the tests judge an import by these and by what the store
// then holds. ClockTest below builds on the same fixture.
class CallsTest : public ::testing::Test {
 protected:
  void SetUp() override { board_.add_node("001"); }
  RunResult import() const { return board_.run({"import", "001"}); }
  Board board_;
};

// A transfer before any sign-on, a remote and a local caller, a caller who
// hung up at the name prompt (a sign-on without '['), and one whose sign-on
// has neither a date nor a place.
const std::string kCalls =
    download("BEFORE.ZIP") + "---------- Node 1 activity for 03-15-96 ----------\r\n" +
    sign_on("John", "Smith") + download("DOOM2.ZIP") + upload("MINE.ZIP") + other() +
    local_sign_on("Glean", "Roller", "03-16-96") + download("NEWFILES.TXT") +
    "10:02 Caller at 2400 bps on Node 1, hung up at the name prompt\r\n" +
    "11:15 Ann Lee [NEW USER] at 28800 bps on Node 1\r\n" + download("A.ZIP") + download("B.ZIP");
const Rows kCallRows = {"001 1996-03-15 08:41 John Smith|from Tampa, FL|NORMAL|14400 1 1",
                        "001 1996-03-16 07:58 Glean Roller||SYSOP|local 1 0",
                        "001 1996-03-16 10:02  |||2400 0 0",
                        "001 1996-03-16 11:15 Ann Lee||NEW USER|28800 2 0"};

TEST_F(CallsTest, EachSignOnIsOneCallWithItsFieldsAndTheTransfersUpToTheNextSignOn) {
  board_.write_log("001", kCalls);
  const RunResult r = import();
  ASSERT_EQ(r.status, 0) << r.err;
  // Six transfers are one more than the rows add up to (2 + 1 + 0 + 2): BEFORE.ZIP is stored as a
  // transfer although it has no call.
  EXPECT_EQ(r.out, "node 001: 6 transfers and 4 calls added (a new log)\n");
  EXPECT_EQ(stored_call_rows(), kCallRows);
  // The log has not changed, so a second run must neither add a call nor count a transfer twice.
  const RunResult again = import();
  EXPECT_EQ(again.out, "node 001: nothing new\n");
  EXPECT_EQ(stored_call_rows(), kCallRows);
}

TEST_F(CallsTest, ACallAcrossTheResumePointKeepsCountingItsTransfers) {
  board_.write_log("001", sign_on("John", "Smith") + download("DOOM2.ZIP"));
  ASSERT_EQ(import().status, 0);
  EXPECT_EQ(stored_call_rows(),
            Rows{"001 1996-03-15 08:41 John Smith|from Tampa, FL|NORMAL|14400 1 0"});
  // John is still on: two more transfers, then the next caller.
  board_.append_log("001", download("KEEN4.ZIP") + upload("UP.ZIP") +
                               sign_on("Mary", "Jones", "03-16-96", "09:10") + upload("HERS.ZIP"));
  // KEEN4.ZIP, UP.ZIP and HERS.ZIP are the three transfers, and Mary's is the one new call. John's
  // call is not reported again, because his stored row is only brought up to date.
  const RunResult r = import();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "node 001: 3 transfers and 1 call added\n");
  // John's row goes from 1 0 to 2 1, so the import has to find the last call of the earlier run
  // and add to it until Mary signs on. HERS.ZIP comes after her sign-on and counts for her alone.
  EXPECT_EQ(stored_call_rows(),
            (Rows{"001 1996-03-15 08:41 John Smith|from Tampa, FL|NORMAL|14400 2 1",
                  "001 1996-03-16 09:10 Mary Jones|from Tampa, FL|NORMAL|14400 0 1"}));
  // The calls' tallies (with what each call did) are those counted again.
  const auto call_tallies = [] {
    // The store is opened inside the lambda and closed when it returns, so no connection of the
    // test is left open while the tallies are rebuilt.
    Database db(kStoreName, false, kBusyTimeoutMs);
    Statement s(db,
                "SELECT group_concat(list || ' ' || item || ' ' || day || ' ' || transfers || ' ' "
                "|| cps_sum || ' ' || cps_count, ';') FROM day_tally_rows WHERE list IN (6, 7)");
    return s.step() ? std::string(s.text(0)) : std::string();
  };
  const std::string imported = call_tallies();
  {
    // Counting again from the stored rows must give what two imports built up bit by bit. A call
    // that grew in the second import is the hard case, since its tally has to change without the
    // call being counted twice.
    Database db(kStoreName, false, kBusyTimeoutMs);
    rebuild_tallies(db);
  }
  EXPECT_EQ(call_tallies(), imported);
  // Without this check two empty results would pass as equal. Day 9570, counted from 1970-01-01,
  // is 1996-03-15, the day of John's call, and the closing 1 2 1 agrees with one call, two
  // downloads and one upload.
  EXPECT_NE(imported.find("6 1 9570 1 2 1"), std::string::npos) << imported;
}

TEST_F(CallsTest, ImportInStepsStoresTheCallsOfOneImportOfTheWholeLog) {
  const std::string log = kCalls + sign_on("Bob", "Miller", "03/17/96", "12:00") +
                          download("ARJ241.EXE") + upload("LAST.ZIP");
  // The helper gets the import to run, the query whose rows are compared and the query for calls
  // stored twice, so the same check can serve other kinds of rows.
  expect_steps_store_as_one_import(
      board_, log, {7, 61}, [this] { return import(); }, stored_call_rows, doubled_calls);
  // Four calls come from kCalls and the fifth is Bob's, whose date is written with slashes. The
  // count is checked on its own because a call missing from both ways of importing would leave
  // them equal.
  EXPECT_EQ(stored_call_rows().size(), 5u);
}

TEST_F(CallsTest, AHalfWrittenSignOnWaitsAndARotatedLogAddsItsCalls) {
  const std::string mary = sign_on("Mary", "Jones", "03-16-96", "09:10");
  // The log ends 30 characters into Mary's sign-on, before its line end. The import succeeds and
  // stores John alone; taking the fragment as a line would lose her call or store a broken one.
  board_.write_log("001", sign_on("John", "Smith") + download("DOOM2.ZIP") + mary.substr(0, 30));
  ASSERT_EQ(import().status, 0);
  EXPECT_EQ(stored_calls(), 1);
  // The rest of the line completes the sign-on, which must now be read from its beginning.
  // KEEN4.ZIP then counts for Mary, and John stays at 1 0.
  board_.append_log("001", mary.substr(30) + download("KEEN4.ZIP"));
  ASSERT_EQ(import().status, 0);
  EXPECT_EQ(stored_call_rows(),
            (Rows{"001 1996-03-15 08:41 John Smith|from Tampa, FL|NORMAL|14400 1 0",
                  "001 1996-03-16 09:10 Mary Jones|from Tampa, FL|NORMAL|14400 1 0"}));
  // Rotated: a new log, whose first transfers belong to no call of the old one.
  std::filesystem::rename(board_.log_path("001"), board_.log_path("001") + ".old");
  // A new file now has the old log's name. ORPHAN.ZIP comes before any sign-on in it, so it must
  // not be added to Mary's call, the last one of the log before; the checks below want her still
  // at 1 0 and Bob at 0 0.
  board_.write_log("001", download("ORPHAN.ZIP") + sign_on("Bob", "Miller", "03-17-96", "10:00"));
  ASSERT_EQ(import().status, 0);
  EXPECT_EQ(stored_call_rows().back(),
            "001 1996-03-17 10:00 Bob Miller|from Tampa, FL|NORMAL|14400 0 0");
  EXPECT_EQ(stored_call_rows()[1],
            "001 1996-03-16 09:10 Mary Jones|from Tampa, FL|NORMAL|14400 1 0");
  EXPECT_EQ(doubled_calls(), 0);
}

TEST_F(CallsTest, ASignOnWithoutSpeedIsNoCallAndStopsTheImportThere) {
  board_.write_log("001", sign_on("John", "Smith") +
                              "08:50 Ann Lee [NEW] at somewhere bps on Node 1\r\n" +
                              sign_on("Bob", "Miller"));
  // The second run must stop at the same line with the same status: John is not added again, and
  // Bob, who comes after the bad line, is not reached.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(import().status, 1);
    EXPECT_EQ(stored_calls(), 1);
  }
}

// The board's emulated clock: what it logs is stored as logged, each call
// once, and the import says once per log that it met such lines.
struct ClockCase {
  // This becomes the end of the test's name, so it has to be unique among the cases and made of
  // letters, digits and underscores.
  const char* name;
  std::string log;
  // One list holds both kinds of rows, first all calls and then all transfers, each in log order.
  Rows calls;        // node1_calls_then_transfers()
  const char* note;  // in the import's message; "" for none
};

// WithParamInterface only adds the parameter, while the board and import() come from CallsTest.
// TestWithParam would bring in a second ::testing::Test base.
class ClockTest : public CallsTest, public ::testing::WithParamInterface<ClockCase> {};

// A transfer line carries a time but no date, so the day stored for it has to come from the
// sign-on before it.
std::string at(std::string_view time, std::string_view file) {
  return std::string(time) + " * File [" + std::string(file) +
         "] downloaded via Zmodem (CPS = 1650)\r\n";
}

// Node 001's calls ("date time first last") and then its transfers
// ("first last file date"), in log order.
Rows node1_calls_then_transfers() {
  Database db(kStoreName, false, kBusyTimeoutMs);
  Rows rows;
  // Sorting by byte_offset keeps the log's order even where the dates run backwards. A call
  // without a time shows as two spaces between date and name; the time must be empty text for
  // that, as a NULL would make the whole joined string NULL.
  Statement calls(db,
                  "SELECT date || ' ' || time || ' ' || first_name || ' ' || last_name FROM calls "
                  "WHERE node = '001' ORDER BY byte_offset");
  while (calls.step()) rows.emplace_back(calls.text(0));
  // The inner joins leave out a transfer that has no caller. The date is the transfer's own, which
  // lets a case check the day given to a file sent after midnight.
  Statement transfers(
      db,
      "SELECT c.first_name || ' ' || c.last_name || ' ' || f.name || ' ' || t.date "
      "FROM transfers t JOIN callers c ON c.id = t.caller_id JOIN files f ON f.id = "
      "t.file_id WHERE t.node = '001' ORDER BY t.byte_offset");
  while (transfers.step()) rows.emplace_back(transfers.text(0));
  return rows;
}

TEST_P(ClockTest, IsStoredAsLoggedAndNotedOncePerLog) {
  const ClockCase& c = GetParam();
  board_.add_node("002");
  board_.write_log("001", c.log);
  // Both nodes get the same log, so a note given once per run instead of once per log would show
  // as one instead of two.
  board_.write_log("002", c.log);
  const RunResult r = board_.run({"import", "001", "002"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(node1_calls_then_transfers(), c.calls);
  EXPECT_EQ(stored_calls(), 2 * store_integer("SELECT count(*) FROM calls WHERE node = '001'"));
  const std::string note = std::string("the board's clock: ") + c.note;
  size_t notes = 0;
  // Every mention of the clock is counted, whatever its wording, so a second kind of note for the
  // same log fails the case too.
  for (size_t p = r.err.find("the board's clock"); p != std::string::npos;
       p = r.err.find("the board's clock", p + 1))
    ++notes;
  if (*c.note) {
    EXPECT_EQ(notes, 2u) << r.err;
    EXPECT_NE(r.err.find("ACTIVITY.001: " + note + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ACTIVITY.002: " + note + "\n"), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(notes, 0u) << r.err;
  }
  EXPECT_EQ(board_.run({"import", "001"}).err, "") << "a rerun reads nothing and says nothing";
}

// Each sign-on is compared with the one just before it, not with the latest seen. In
// date_backwards only Bob is behind, since Cy's 03-16 follows Bob's 03-15. In date_never_advances
// 00:20 after 23:50 and 07:00 after 08:00 make two, while 08:00 after 00:20 is in order. In
// call_over_midnight B.ZIP at 00:10 keeps Ann's 03-15 and nothing is noted, because transfer times
// are not compared.
INSTANTIATE_TEST_SUITE_P(
    Clocks, ClockTest,
    ::testing::Values(
        ClockCase{"date_backwards",
                  sign_on("Ann", "Lee", "03-16-96", "08:00") +
                      sign_on("Bob", "Ray", "03-15-96", "09:00") +
                      sign_on("Cy", "Orr", "03-16-96", "10:00") + at("10:05", "C.ZIP"),
                  {"1996-03-16 08:00 Ann Lee", "1996-03-15 09:00 Bob Ray",
                   "1996-03-16 10:00 Cy Orr", "Cy Orr C.ZIP 1996-03-16"},
                  "1 sign-on dated before the one before it"},
        ClockCase{"time_past_2359",
                  sign_on("Ann", "Lee", "03-15-96", "23:58") +
                      sign_on("Bob", "Ray", "03-15-96", "24:05") + at("24:07", "B.ZIP") +
                      sign_on("Cy", "Orr", "03-15-96", "25:61"),
                  {"1996-03-15 23:58 Ann Lee", "1996-03-15  Bob Ray", "1996-03-15  Cy Orr",
                   "Bob Ray B.ZIP 1996-03-15"},
                  "2 sign-ons at a time past 23:59 (kept without a time)"},
        ClockCase{"call_over_midnight",
                  sign_on("Ann", "Lee", "03-15-96", "23:50") + at("23:58", "A.ZIP") +
                      at("00:10", "B.ZIP") + sign_on("Bob", "Ray", "03-16-96", "00:20"),
                  {"1996-03-15 23:50 Ann Lee", "1996-03-16 00:20 Bob Ray",
                   "Ann Lee A.ZIP 1996-03-15", "Ann Lee B.ZIP 1996-03-15"},
                  ""},
        ClockCase{"date_never_advances",
                  sign_on("Ann", "Lee", "03-15-96", "23:50") +
                      sign_on("Bob", "Ray", "03-15-96", "00:20") +
                      sign_on("Cy", "Orr", "03-15-96", "08:00") +
                      sign_on("Di", "Fox", "03-15-96", "07:00"),
                  {"1996-03-15 23:50 Ann Lee", "1996-03-15 00:20 Bob Ray",
                   "1996-03-15 08:00 Cy Orr", "1996-03-15 07:00 Di Fox"},
                  "2 sign-ons at an earlier time than the one before them on the same date"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallsTest, TheClockIsCheckedAcrossTheResumePoint) {
  board_.write_log("001", sign_on("Ann", "Lee", "03-16-96", "08:00"));
  ASSERT_EQ(import().err, "");
  // Bob's 03-15 is behind only when compared with Ann's 03-16, which the first import read. The
  // second run therefore has to know the last sign-on from before its starting point.
  board_.append_log("001", sign_on("Bob", "Ray", "03-15-96", "09:00"));
  const RunResult r = import();
  EXPECT_NE(r.err.find("the board's clock: 1 sign-on dated before the one before it"),
            std::string::npos)
      << r.err;
}

// A store made before calls were kept (schema version 3): the upgrade takes
// the calls of the logs that are still as they were read, and says from
// which day on calls are known when a log read before is gone or changed.
TEST_F(CallsTest, AnUpgradedStoreTakesTheCallsOfTheLogsStillThereAndSaysWhatIsMissing) {
  board_.add_node("002");
  board_.write_log("001", kCalls);
  board_.write_log("002", sign_on("Bob", "Miller", "03-20-96", "10:00") + download("X.ZIP"));
  ASSERT_EQ(board_.run({"import", "001", "002"}).status, 0);
  // Kept from before the store is replaced, to compare with what the upgraded store says.
  const std::string callers = board_.csv({"callers", "--node", "001"});
  {
    Database old("old.db", true, kBusyTimeoutMs);
    // Steps 0 to 2 build the tables as they were at version 3, before there was one for calls.
    for (int step = 0; step < 3; ++step) old.exec(schema_upgrade(step));
    old.exec("ATTACH 'glean.db' AS now");
    for (const char* table : {"callers", "sysops", "files", "protocols", "words", "transfer_rows"})
      old.exec(("INSERT INTO main." + std::string(table) + " SELECT * FROM now." + table).c_str());
    // Lists 6 and 7 hold the calls' tallies, which a version 3 store does not have, so they are
    // left out.
    old.exec("INSERT INTO main.tallies SELECT * FROM now.tallies WHERE list <= 5");
    old.exec(
        "INSERT INTO main.logs SELECT id, node, path, device, inode, file_size, change_ns, "
        "read_to, lines, head_size, head_hash, tail_size, tail_hash, state, stopped_line, "
        "first_import, last_import FROM now.logs");
    old.exec("DETACH now");
    // The version is set by hand because the steps were run directly. It is what makes the next
    // command that opens the store upgrade it from 3.
    old.exec("PRAGMA user_version=3");
  }
  // The journal files go with the old store: SQLite would look for a -wal file beside the database
  // that takes over the name. The block above has closed old.db by then, so it can be renamed
  // whole.
  for (const char* name : {"glean.db", "glean.db-wal", "glean.db-shm"})
    std::filesystem::remove(name);
  std::filesystem::rename("old.db", kStoreName);
  // Node 002's log is not the one read any more.
  board_.write_log("002", sign_on("Amy", "Able", "03-21-96", "11:00") + download("Y.ZIP"));

  const RunResult show = board_.run({"show", "callers", "--as-of", "1996-03-25"});
  ASSERT_EQ(show.status, 0) << show.err;
  // Node 002 was read up to Bob's call of 03-20, and that log has been replaced, so his call
  // cannot be recovered and the known days begin with the next one.
  EXPECT_NE(show.out.find("\ncalls are known from 1996-03-21 on"), std::string::npos) << show.out;
  // The period is 03-25 alone, after the first known day, so there is nothing to warn of.
  EXPECT_EQ(board_.run({"show", "callers", "--period", "today", "--as-of", "1996-03-25"})
                .out.find("calls are known"),
            std::string::npos);
  // These are node 001's four calls only. Bob's is gone with his log, and Amy's log has not been
  // imported.
  EXPECT_EQ(stored_call_rows(), kCallRows);
  EXPECT_EQ(board_.csv({"callers", "--node", "001"}), callers);
  // Ann, still on when the log was read, goes on counting her transfers.
  board_.append_log("001", download("C.ZIP") + sign_on("Cy", "Orr", "03-17-96", "12:00"));
  ASSERT_EQ(import().status, 0);
  // C.ZIP takes Ann from 2 to 3, so the upgrade must leave the last call of a log open for the
  // next import, just as an import does. Cy's is the fifth call.
  EXPECT_EQ(stored_call_rows()[3], "001 1996-03-16 11:15 Ann Lee||NEW USER|28800 3 0");
  EXPECT_EQ(stored_calls(), 5);
}

}  // namespace
}  // namespace glean::top_test
