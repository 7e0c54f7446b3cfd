// Dates, periods, the leader boards (ranks, ties, exclusions, formats) and
// the bulletin's page lines.
#include <gmock/gmock.h>

#include <algorithm>

#include "common/page_look/page_look.h"
#include "tests/top/store_query.h"
#include "tests/top/top_test_support.h"
#include "top/civil_date.h"
#include "top/period.h"
#include "top/sysop_set.h"

namespace glean::top_test {
namespace {

// Two-digit years from 80 to 99 fall in the 1900s and those from 00 to 79 in the 2000s; the cases
// for 79 and 80 hold both sides of that border.
TEST(BoardDate, FoundInLinesWithTheYearOfItsCentury) {
  struct Case {
    const char* line;
    const char* iso;  // nullptr: no date
  } cases[] = {
      {"08:41 John Smith from Tampa, FL [NORMAL] at 14400 bps on Node 1, 03-15-96", "1996-03-15"},
      {"07:58 Glean Roller [SYSOP] on locally, 03/15/96", "1996-03-15"},
      {"---------- Node 1 activity for 12-31-79 ----------", "2079-12-31"},
      {"x 01-01-80", "1980-01-01"},
      {"x 01-01-00", "2000-01-01"},
      {"x 02-29-00", "2000-02-29"},  // 2000 is a leap year
      {"x 02-29-99", nullptr},       // 1999 is not
      {"x 13-01-96", nullptr},
      {"x 03/15-96", nullptr},                  // mixed separators
      {"x 103-15-96", nullptr},                 // a digit before
      {"x 03-15-961", nullptr},                 // a digit after
      {"01-02-96 and 03-04-96", "1996-03-04"},  // the last one
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto day = find_board_date(c.line);
    // "none" stands for a missing date on both sides, so a date found where none is expected fails
    // with both texts shown.
    EXPECT_EQ(day ? iso_date(*day) : "none", c.iso ? c.iso : "none") << c.line;
  }
}

TEST(BoardDate, FoundAtEveryPlaceOfALine) {
  // The first look goes over a line in overlapping pieces: a date is found
  // wherever it lies, and a lone separator or two far apart are no date.
  for (size_t at = 0; at < 70; ++at) {
    const std::string pad(at, 'x');
    for (const char* date : {"03-15-96", "03/15/96"}) {
      // The tail is 1 to 40 characters long: at 39 leaves one y, at 40 leaves forty. The date thus
      // lies at varying distances from both the start and the end of the line.
      const std::string line = pad + " " + date + " " + std::string(40 - at % 40, 'y');
      const auto day = find_board_date(line);
      EXPECT_EQ(day ? iso_date(*day) : "none", "1996-03-15") << line;
      // Here the date is the very last thing on the line, with nothing after it to stop at.
      EXPECT_TRUE(find_board_date(pad + " " + date)) << pad << date;
    }
    // The separators here are lone ones, or belong to dates that lack one of their two, as in "03
    // 15-96" and "03-1596".
    EXPECT_FALSE(find_board_date(pad + " Zmodem/MobyTurbo Xmodem-1K 03 15-96 03-1596"));
  }
}

// Two forms are taken: year first with four digits, or month first with a two-digit year, which
// gets its century as in the log lines. A one-digit month, a day the month does not have and a
// four-digit year at the end are all refused.
TEST(BoardDate, CommandLineDates) {
  EXPECT_EQ(iso_date(*parse_date_argument("2026-12-24")), "2026-12-24");
  EXPECT_EQ(iso_date(*parse_date_argument("12/24/26")), "2026-12-24");
  EXPECT_EQ(iso_date(*parse_date_argument("03-15-96")), "1996-03-15");
  for (const char* bad : {"2026-02-30", "2026-1-01", "24.12.2026", "", "12/24/2026"})
    EXPECT_FALSE(parse_date_argument(bad)) << bad;
  EXPECT_EQ(board_date(*parse_date_argument("2001-02-03")), "02/03/01");
}

// Both ends belong to the period. A week is seven days with today as the last: from 2026-02-27
// that is two days of February and five of March. Month and year begin on their first day but end
// today, not on their last.
TEST(Periods, AreDayRangesAroundToday) {
  const Day today = *parse_date_argument("2026-03-05");
  struct Case {
    const char* name;
    const char* from;
    const char* to;
  } cases[] = {
      {"today", "2026-03-05", "2026-03-05"}, {"yesterday", "2026-03-04", "2026-03-04"},
      {"week", "2026-02-27", "2026-03-05"},  {"month", "2026-03-01", "2026-03-05"},
      {"year", "2026-01-01", "2026-03-05"},
  };
  for (const Case& c : cases) {
    const auto p = named_period(c.name, today);
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(iso_date(*p->from), c.from) << c.name;
    EXPECT_EQ(iso_date(*p->to), c.to) << c.name;
  }
  // "all" is a known period with neither end set, which differs from an unknown name, where no
  // period comes back.
  const auto all = named_period("all", today);
  EXPECT_FALSE(all->from || all->to);
  EXPECT_FALSE(named_period("fortnight", today));
}

// Trailing blanks are ignored on either side, so a padded name from a record matches the one in a
// log. A leading blank counts as part of the name.
TEST(Sysop, NamesMatchWithoutCaseOfAToZOrTrailingBlanks) {
  const PersonName sysop{"Glean  ", "Roller"};
  EXPECT_TRUE(same_person(sysop, "GLEAN", "roller "));
  EXPECT_FALSE(same_person(sysop, "Glean", "Rollers"));
  EXPECT_FALSE(same_person(sysop, " Glean", "Roller"));
  EXPECT_FALSE(same_person({"\x80", "X"}, "\x87", "X"));  // only A-Z fold: not Ç / ç
}

// Each test gets its own board with both logs already imported. A transfer belongs to the sign-on
// before it in the log, so the order of the pieces in SetUp decides who is credited with what.
class BoardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.add_node("001");
    board_.add_node("002", "Sue", "Ray");  // a second SysOp
    // Node 001: three callers tie at two downloads; Glean (the SysOp) signs on
    // by modem, so only the SysOp rule leaves him out.
    board_.write_log("001", sign_on("Bob", "Miller", "03-10-96") + download("B.ZIP", 100) +
                                download("A.ZIP", 201) + sign_on("Amy", "Zed", "03-14-96") +
                                download("A.ZIP", 300, "Xmodem") + download("C.ZIP", 400) +
                                sign_on("GLEAN", "roller", "03-15-96") + download("A.ZIP") +
                                download("A.ZIP") + download("A.ZIP") +
                                local_sign_on("Local", "Guy", "03-15-96") + download("L.ZIP") +
                                download("L.ZIP") + download("L.ZIP"));
    board_.write_log("002", sign_on("Amy", "Able", "03-15-96") + download("A.ZIP", 500) +
                                download("B.ZIP", 600) + upload("UP.ZIP") +
                                sign_on("Sue", "Ray", "03-15-96") + download("S.ZIP"));
    // A fatal failure in SetUp keeps the test body from running, so no test compares lists of an
    // empty store.
    ASSERT_EQ(board_.run({"import", "001", "002"}).status, 0);
  }
  Board board_;
};

// Without a list name the command shows the leechers, so both calls expect the same rows. With
// three callers sharing rank 1, --top 1 still gives three rows.
TEST_F(BoardsTest, LeechersRankedByCountThenByNameInByteOrder) {
  // Tied counts share their rank; --top N shows every row ranked at most N.
  EXPECT_EQ(board_.csv({"--as-of", "1996-03-15"}),
            "rank,first_name,last_name,transfers\r\n"
            "1,Amy,Able,2\r\n1,Amy,Zed,2\r\n1,Bob,Miller,2\r\n");
  EXPECT_EQ(board_.csv({"leechers", "--top", "1"}),
            "rank,first_name,last_name,transfers\r\n"
            "1,Amy,Able,2\r\n1,Amy,Zed,2\r\n1,Bob,Miller,2\r\n");
}

TEST_F(BoardsTest, SysopAndLocalTransfersCountOnlyWhenAskedFor) {
  // Ranks skip after a tie: one caller at rank 1 and three at rank 2 put the next at 1 + 1 + 3 =
  // 5. The option brings back the SysOps of both nodes.
  EXPECT_EQ(board_.csv({"--with-sysop"}),
            "rank,first_name,last_name,transfers\r\n"
            "1,GLEAN,roller,3\r\n2,Amy,Able,2\r\n2,Amy,Zed,2\r\n2,Bob,Miller,2\r\n"
            "5,Sue,Ray,1\r\n");
  EXPECT_EQ(board_.csv({"--with-local", "--top", "1"}),
            "rank,first_name,last_name,transfers\r\n1,Local,Guy,3\r\n");
  // Nodes count uploads as well as downloads: node 001 has two callers with two downloads each,
  // and node 002 has two downloads and one upload.
  EXPECT_EQ(board_.csv({"nodes"}), "rank,node,transfers\r\n1,001,4\r\n2,002,3\r\n");
}

// The SysOp of one node is left out on every node: Bob called only node 001, yet becoming SysOp of
// node 002 takes his two downloads off the lists. The new record spells him in other letter case,
// which must still match.
TEST_F(BoardsTest, SysopsChangedInTheRecordsCountAtOnceAndAfterTheNextImport) {
  // Node 002's SysOp is now Bob Miller, and Sue Ray a caller like any other.
  board_.add_node("002", "bob", "MILLER");
  const std::string expected =
      "rank,first_name,last_name,transfers\r\n1,Amy,Able,2\r\n1,Amy,Zed,2\r\n3,Sue,Ray,1\r\n";
  EXPECT_EQ(board_.csv({}), expected);  // before any import: from the transfers
  EXPECT_EQ(board_.csv({"files"}),
            "rank,file,transfers\r\n1,A.ZIP,2\r\n2,B.ZIP,1\r\n"
            "2,C.ZIP,1\r\n2,S.ZIP,1\r\n");
  // The added text gives the next import something new to read but no transfer, so the lists must
  // come out the same as before it.
  board_.append_log("001", other());
  ASSERT_EQ(board_.run({"import", "001"}).status, 0);  // marks the callers anew
  EXPECT_EQ(board_.csv({}), expected);
  EXPECT_EQ(board_.csv({"files"}),
            "rank,file,transfers\r\n1,A.ZIP,2\r\n2,B.ZIP,1\r\n"
            "2,C.ZIP,1\r\n2,S.ZIP,1\r\n");
  // Node 002 now has Amy Able's three transfers and Sue's one; node 001 keeps only Amy Zed's two.
  EXPECT_EQ(board_.csv({"nodes"}), "rank,node,transfers\r\n1,002,4\r\n2,001,2\r\n");
}

TEST_F(BoardsTest, EveryListWithItsColumns) {
  EXPECT_EQ(board_.csv({"files"}),
            "rank,file,transfers\r\n1,A.ZIP,3\r\n2,B.ZIP,2\r\n3,C.ZIP,1\r\n");
  EXPECT_EQ(board_.csv({"uploaders"}), "rank,first_name,last_name,transfers\r\n1,Amy,Able,1\r\n");
  // Mean of the numeric rates, rounded: Zmodem 100 201 400 500 600, and
  // the upload's 228 (the rate its line states, not the connect speed).
  EXPECT_EQ(board_.csv({"protocols"}),
            "rank,protocol,transfers,mean_cps\r\n1,Zmodem,5,360\r\n2,Xmodem,1,300\r\n"
            "2,Ymodem,1,228\r\n");
}

TEST_F(BoardsTest, PeriodsAndNodes) {
  EXPECT_EQ(board_.csv({"--period", "today", "--as-of", "03/15/96"}),
            "rank,first_name,last_name,transfers\r\n1,Amy,Able,2\r\n");
  // The same day at both ends is a period of one day, since --until includes its day.
  EXPECT_EQ(board_.csv({"--since", "1996-03-10", "--until", "1996-03-10"}),
            "rank,first_name,last_name,transfers\r\n1,Bob,Miller,2\r\n");
  // A week that ends on 03-20 begins on 03-14, so it takes in the callers of the 14th and 15th but
  // not the one of the 10th.
  EXPECT_EQ(board_.csv({"--period", "week", "--as-of", "1996-03-20"}),
            "rank,first_name,last_name,transfers\r\n1,Amy,Able,2\r\n1,Amy,Zed,2\r\n");
  EXPECT_EQ(board_.csv({"--node", "002", "--period", "yesterday", "--as-of", "1996-03-16"}),
            "rank,first_name,last_name,transfers\r\n1,Amy,Able,2\r\n");
}

TEST_F(BoardsTest, TextTableAndJson) {
  RunResult text = board_.run({"show", "files", "--top", "2"});
  EXPECT_EQ(text.out,
            "files, all time (1996-03-10 to 1996-03-15), all nodes\n"
            "Rank  File   Downloads\n   1  A.ZIP          3\n   2  B.ZIP          2\n");
  // last_day is the last day with data and stays at 03-15, although as_of is five days later. Node
  // names are strings, which keeps their leading zeros.
  RunResult json =
      board_.run({"show", "protocols", "--format", "json", "--top", "1", "--as-of", "1996-03-20"});
  EXPECT_EQ(json.out,
            "{\n  \"list\": \"protocols\",\n  \"period\": \"all time\",\n"
            "  \"first_day\": \"1996-03-10\",\n  \"last_day\": \"1996-03-15\",\n"
            "  \"as_of\": \"1996-03-20\",\n  \"nodes\": [\"001\", \"002\"],\n"
            "  \"board\": \"COPPERPOT BBS\",\n  \"rows\": [\n"
            "    {\"rank\": 1, \"protocol\": \"Zmodem\", \"transfers\": 5, \"mean_cps\": 360}\n"
            "  ]\n}\n");
}

// The byte 0x81 is ü in code page 437. In the text table the column is as wide as the characters
// shown, not their UTF-8 bytes: the arrow takes three bytes but one column.
TEST(BoardsText, Cp437BecomesUtf8AndCsvQuotes) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("J\x81rgen", "\"Q\",x", "03-15-96") + download("\x1b[2J.ZIP"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  // A field with a quote or a comma is put in quotes, and each quote inside it is doubled.
  EXPECT_EQ(board.csv({}), "rank,first_name,last_name,transfers\r\n1,Jürgen,\"\"\"Q\"\",x\",1\r\n");
  // An ESC from the log reaches no terminal: it is the PC's arrow glyph.
  EXPECT_EQ(board.run({"show", "files"}).out,
            "files, all time (1996-03-15), all nodes\n"
            "Rank  File      Downloads\n   1  ←[2J.ZIP          1\n");
  const std::string json = board.run({"show", "--format", "json"}).out;
  EXPECT_NE(json.find("\n    {\"rank\": 1, \"first_name\": \"Jürgen\", \"last_name\": "
                      "\"\\\"Q\\\",x\", \"transfers\": 1}\n"),
            std::string::npos)
      << json;
}

// The bulletin, line by line (CR LF): the page look of the List of Leechings.
TEST_F(BoardsTest, BulletinPagesInThePageLook) {
  // The DOS path leads to the same place under the board's directory as the relative path
  // c/WC30/DISP/BULL98.BBS used further down.
  const RunResult r = board_.run({"bulletin", "001", "--out", "C:\\WC30\\DISP\\BULL98.BBS", "files",
                                  "leechers", "--as-of", "1996-03-15", "--top", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bytes = file_bytes(board_.dir() / "c/WC30/DISP/BULL98.BBS");
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(bytes.substr(at, end - at));
  // The loop above drops anything after the last CR LF, so this check makes sure that nothing was
  // left out.
  EXPECT_TRUE(bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n");
  ASSERT_EQ(lines.size(), 2u * 24 + 1);  // two pages, a clear-screen line between
  // With two corners and three blanks before it, the box ends in column 3 + 76 = 79. The bytes are
  // those of code page 437, not UTF-8.
  const std::string box(74, '\xCD');
  EXPECT_EQ(lines[0], "@07@@CLS@");
  EXPECT_EQ(lines[1], "   @78@\xC9" + box + "\xBB@07@");
  // The title fills the 74 columns between the sides: 32 for the list's title with its indent, 12
  // blanks, and 30 for the board's name and date with two blanks after them.
  EXPECT_EQ(lines[2], "   @78@\xBA   The Most Downloaded Files for" + std::string(12, ' ') +
                          "COPPERPOT BBS as of 03/15/96  \xBA@07@");
  EXPECT_EQ(lines[3], "   @78@\xC8" + box + "\xBC@07@");
  EXPECT_EQ(
      lines[4],
      "   @09@Rank  File Name                                Downloads            all time@07@");
  EXPECT_EQ(lines[5], "@0F@      1  A.ZIP                                            3@07@");
  EXPECT_EQ(lines[6], "@09@      2  B.ZIP                                            2@07@");
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[23], "@08@ COPPERPOTS SOFTWORKS (555) 555-0147   @0C@  SysOp Glean Roller@07@ ");
  EXPECT_EQ(lines[24], "@07@@CLS@");
  EXPECT_EQ(lines[25], "@07@@CLS@");
  // The colours go on taking turns on the next list's page.
  EXPECT_EQ(lines[30], "@0B@      1  Amy Able                                          2@07@");
  // Over both pages the rows take 0F, 09, 0B and then 0F again. Index 31 is the second row of the
  // page that starts at 25, as its first row is five lines down.
  EXPECT_EQ(lines[31], "@0F@      1  Amy Zed                                           2@07@");
  EXPECT_EQ(lines.back(), lines[23]);

  // --add appends another set; without it the file is overwritten.
  ASSERT_EQ(board_.run({"bulletin", "001", "--out", "c/WC30/DISP/BULL98.BBS", "--add"}).status, 0);
  EXPECT_EQ(file_bytes(board_.dir() / "c/WC30/DISP/BULL98.BBS").substr(0, bytes.size()), bytes);
  ASSERT_EQ(board_.run({"bulletin", "001", "--out", "c/WC30/DISP/BULL98.BBS"}).status, 0);
  const std::string one = file_bytes(board_.dir() / "c/WC30/DISP/BULL98.BBS");
  // Without --as-of the title's date depends on the day of the run, so lines are counted rather
  // than bytes compared. Text left from the earlier sets would make more than 24.
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 24);  // one page: leechers
}

// An @ opens and closes the page's codes, so one that came from a name must not survive. Each is
// replaced by a single character, which keeps the text as long as it was.
TEST(BulletinLook, AtSignsFromTheLogAreWrittenAsQuestionMarks) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("@CLS@", "Evil", "03-15-96") + download("A@0F@.ZIP"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  ASSERT_EQ(board.run({"bulletin", "001", "--out", "b.bbs", "leechers", "files"}).status, 0);
  const std::string bytes = file_bytes(board.dir() / "b.bbs");
  EXPECT_NE(bytes.find("?CLS? Evil"), std::string::npos);
  EXPECT_NE(bytes.find("A?0F?.ZIP"), std::string::npos);
}

}  // namespace
}  // namespace glean::top_test
