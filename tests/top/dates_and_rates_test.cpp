// What gleantop stores of a transfer from the text around it: its date only
// from the board's own lines and the sign-ons (never from what a caller
// typed), its rate only from its own line.
#include <string>
#include <vector>

#include "tests/top/store_query.h"
#include "tests/top/top_test_support.h"

namespace glean::top_test {
namespace {

// A line that stands between the log's heading (01-02-00) and a local
// caller whose sign-on has no date: the caller's download stays on the
// log's day unless the line is the board's own and dates it.
struct DateCase {
  const char* name;
  std::string line;
  const char* stored_date;
};

class LineDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(LineDateTest, OnlyTheBoardsOwnTextDatesATransfer) {
  Board board;
  board.add_node("001");
  const DateCase& c = GetParam();
  board.write_log("001", "---------- Node 1 activity for 01-02-00 ----------\r\n" + c.line +
                             "\r\n07:58 Tom King [NORMAL] on locally\r\n" +
                             "10:07 * File [LOCAL.ZIP] downloaded locally\r\n");
  const RunResult r = board.run({"import", "001"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(stored_rows(),
            std::vector<std::string>{"Tom King LOCAL.ZIP " + std::string(c.stored_date)});
  // And the board of that day has it.
  EXPECT_EQ(board.csv({"--period", "today", "--as-of", "2000-01-02", "--with-local"}) ==
                "rank,first_name,last_name,transfers\r\n1,Tom,King,1\r\n",
            std::string(c.stored_date) == "2000-01-02");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineDateTest,
    ::testing::Values(
        DateCase{"file_name_of_an_action", "10:05 * Viewed archive [05-06-07.ZIP]", "2000-01-02"},
        DateCase{"text_of_an_action", "10:05 * Searched the files for 05/06/07", "2000-01-02"},
        DateCase{"bracket_of_a_board_line", "10:05 Message to [Sue 05-06-07] saved", "2000-01-02"},
        DateCase{"bracket_left_open", "10:05 Message to [Sue 05-06-07", "2000-01-02"},
        // A caller whose name, place and security hold dates, and whose
        // sign-on gives none of its own: the log's day goes on.
        DateCase{"name_place_and_security_of_a_sign_on",
                 "10:04 Ann 05-06-07 from 05/06/07, FL [06-07-08] at 2400 bps on Node 1",
                 "2000-01-02"},
        DateCase{"heading_of_the_next_day", "---------- Node 1 activity for 01-03-00 ----------",
                 "2000-01-03"}),
    [](const auto& info) { return std::string(info.param.name); });

// A transfer's rate, as the store and the boards keep it.
TEST(TransferRates, EachTransferHasOnlyTheRateItsOwnLineStates) {
  Board board;
  board.add_node("001");
  board.write_log(
      "001",
      sign_on("John", "Smith") + download("A.ZIP", 1650) +
          "08:46 * File [NORATE.ZIP] downloaded via Zmodem\r\n" +     // none: not A's carried over
          upload("UP.ZIP") +                                          // its (CPS = 228), not 14400
          "08:47 * File [UP2.ZIP] UPLOADED via Ymodem in 2:13\r\n" +  // none: not the speed
          "08:48 * File [A=77).ZIP] downloaded via Xmodem\r\n" +      // the caller's file name
          "08:49 * File [HERE.ZIP] downloaded locally\r\n" +          // a mark, not a rate
          "08:50 * File [AFTER.ZIP] downloaded via Xmodem\r\n" +      // not the local 9999
          "08:51 * File [LOCUP.ZIP] UPLOADED LOCALLY\r\n" + local_sign_on("Glean", "Roller") +
          "08:52 * File [L.ZIP] downloaded via Zmodem (CPS=3000)\r\n");  // a local caller's own
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  Database db(kStoreName, false, kBusyTimeoutMs);
  Statement s(db,
              "SELECT f.name || ' ' || ifnull(t.cps, '-') || ' ' || quote(t.rate) FROM transfers t "
              "JOIN files f ON f.id = t.file_id ORDER BY t.byte_offset");
  std::vector<std::string> rows;
  while (s.step()) rows.emplace_back(s.text(0));
  EXPECT_EQ(rows,
            (std::vector<std::string>{"A.ZIP 1650 '1650'", "NORATE.ZIP - ''", "UP.ZIP 228 '228'",
                                      "UP2.ZIP - ''", "A=77).ZIP - ''", "HERE.ZIP - ''",
                                      "AFTER.ZIP - ''", "LOCUP.ZIP - ''", "L.ZIP 3000 '3000'"}));
  // The mean is over the transfers with a rate; a protocol without any has
  // none (empty in CSV, null in JSON), counted from the tallies and from the
  // transfers alike (another SysOp set). A line without "(CPS" names no
  // protocol to the log rules.
  EXPECT_EQ(board.csv({"protocols", "--with-local", "--with-sysop"}),
            "rank,protocol,transfers,mean_cps\r\n1,,3,\r\n2,Ymodem,2,228\r\n2,Zmodem,2,2325\r\n"
            "2,local,2,\r\n");
  board.add_node("002", "Amy", "Able");  // the SysOps are no longer the stored ones
  EXPECT_EQ(board.csv({"protocols", "--with-local"}),
            "rank,protocol,transfers,mean_cps\r\n1,,3,\r\n2,Ymodem,2,228\r\n2,local,2,\r\n"
            "4,Zmodem,1,1650\r\n");
  EXPECT_NE(board.run({"show", "protocols", "--format", "json", "--with-local", "--with-sysop"})
                .out.find("\"protocol\": \"\", \"transfers\": 3, \"mean_cps\": null}"),
            std::string::npos);
}

// A five-digit rate (a fast link) keeps every digit, down and up; a rate
// written without blanks is read as well.
TEST(TransferRates, AFiveDigitRateKeepsEveryDigit) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("John", "Smith") + download("FAST.ZIP", 11520, "Hydra") +
                             "08:46 * File [UP.ZIP] UPLOADED via Hydra in 0:10 (CPS = 10240)\r\n" +
                             "08:47 * File [TIGHT.ZIP] downloaded via Hydra (CPS=12000)\r\n");
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  EXPECT_EQ(board.csv({"protocols"}), "rank,protocol,transfers,mean_cps\r\n1,Hydra,3,11253\r\n");
}

}  // namespace
}  // namespace glean::top_test
