// The lists of calls: callers, last-callers, hours, days and new-callers,
// with their periods, nodes, --top, the SysOp, local calls and the names
// hidden or merged.
#include "tests/top/top_test_support.h"

namespace glean::top_test {
namespace {

// The calls are placed to set the lists apart: two at the same minute on different nodes, one
// caller known on both nodes, one local call by the SysOp, and one call without a name. Node 002's
// log runs backwards in date, so a list that trusted the order of the log would come out wrong.
class CallListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.add_node("001");
    board_.add_node("002");
    board_.write_log("001", sign_on("Ann", "Lee", "03-14-96", "09:10") + download("A.ZIP") +
                                download("B.ZIP") + sign_on("Bob", "Ray", "03-15-96", "10:05") +
                                upload("U.ZIP") + local_sign_on("Glean", "Roller", "03-15-96") +
                                download("S.ZIP") + sign_on("Ann", "Lee", "03-15-96", "22:30") +
                                download("C.ZIP"));
    board_.write_log("002",
                     sign_on("Cy", "Orr", "03-15-96", "10:05") +
                         sign_on("Bob", "Ray", "03-13-96", "09:00") +
                         "10:20 Caller at 2400 bps on Node 2, hung up at the name prompt\r\n");
    EXPECT_EQ(board_.run({"import", "001", "002"}).status, 0);
  }
  // Fixes "today" at 1996-03-15, so that periods such as today and yesterday give the same rows
  // whenever the tests run.
  std::string csv(std::vector<std::string> args) const {
    args.push_back("--as-of");
    args.push_back("1996-03-15");
    return board_.csv(args);
  }
  Board board_;
};

// A call without a name has no date of its own and goes to the day of the call before it: 03-13
// has two calls but one caller. A caller is new on the date of the first call within the nodes
// asked, so Bob is new on 03-15 for node 001 alone, though he called node 002 two days earlier.
// For last-callers, --top counts rows, not ranks.
TEST_F(CallListsTest, EachListCountsTheCallsOfItsPeriodAndNodes) {
  struct Case {
    std::vector<std::string> args;
    const char* csv;
  };
  const Case cases[] = {
      {{"callers"},
       "rank,first_name,last_name,calls\r\n1,Ann,Lee,2\r\n1,Bob,Ray,2\r\n3,Cy,Orr,1\r\n"},
      {{"callers", "--period", "today"},
       "rank,first_name,last_name,calls\r\n1,Ann,Lee,1\r\n1,Bob,Ray,1\r\n1,Cy,Orr,1\r\n"},
      {{"callers", "--node", "001"},
       "rank,first_name,last_name,calls\r\n1,Ann,Lee,2\r\n2,Bob,Ray,1\r\n"},
      {{"callers", "--with-local", "--with-sysop", "--top", "3"},
       "rank,first_name,last_name,calls\r\n1,Ann,Lee,2\r\n1,Bob,Ray,2\r\n3,Cy,Orr,1\r\n3,Glean,"
       "Roller,1\r\n"},
      // Newest first by date and time, then node; with what each call did.
      {{"last-callers", "--top", "3"},
       "date,time,node,first_name,last_name,place,speed,downloads,uploads\r\n"
       "1996-03-15,22:30,001,Ann,Lee,\"from Tampa, FL\",14400,1,0\r\n"
       "1996-03-15,10:05,001,Bob,Ray,\"from Tampa, FL\",14400,0,1\r\n"
       "1996-03-15,10:05,002,Cy,Orr,\"from Tampa, FL\",14400,0,0\r\n"},
      {{"last-callers", "--period", "yesterday", "--with-local"},
       "date,time,node,first_name,last_name,place,speed,downloads,uploads\r\n"
       "1996-03-14,09:10,001,Ann,Lee,\"from Tampa, FL\",14400,2,0\r\n"},
      {{"last-callers", "--top", "1", "--with-local", "--with-sysop", "--node", "001", "--since",
        "1996-03-15", "--until", "1996-03-15"},
       "date,time,node,first_name,last_name,place,speed,downloads,uploads\r\n"
       "1996-03-15,22:30,001,Ann,Lee,\"from Tampa, FL\",14400,1,0\r\n"},
      // The call without a name (hung up at the name prompt) is a call of its hour and day.
      {{"days"},
       "date,calls,callers,downloads,uploads\r\n1996-03-15,3,3,1,1\r\n1996-03-14,1,1,2,0\r\n"
       "1996-03-13,2,1,0,0\r\n"},
      {{"days", "--with-local", "--with-sysop", "--top", "1"},
       "date,calls,callers,downloads,uploads\r\n1996-03-15,4,4,2,1\r\n"},
      {{"new-callers"},
       "date,node,first_name,last_name,place\r\n1996-03-15,002,Cy,Orr,\"from Tampa, FL\"\r\n"
       "1996-03-14,001,Ann,Lee,\"from Tampa, FL\"\r\n1996-03-13,002,Bob,Ray,\"from Tampa, "
       "FL\"\r\n"},
      {{"new-callers", "--period", "today"},
       "date,node,first_name,last_name,place\r\n1996-03-15,002,Cy,Orr,\"from Tampa, FL\"\r\n"},
      {{"new-callers", "--node", "001", "--period", "today"},
       "date,node,first_name,last_name,place\r\n1996-03-15,001,Bob,Ray,\"from Tampa, FL\"\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(csv(c.args), c.csv) << ::testing::PrintToString(c.args);
}

// Keeps only the hours with calls, as "hour,count" and a blank, so that the expected text stays
// short. The search starts after the header, and each row must end in CR LF, because the next one
// is found from there.
std::string hour_counts(const std::string& csv) {
  std::string counts;
  for (size_t at = csv.find("\r\n") + 2; at < csv.size(); at = csv.find("\r\n", at) + 2) {
    const std::string row = csv.substr(at, csv.find("\r\n", at) - at);
    // The text after the row's first comma is the count.
    if (row.substr(row.find(',') + 1) != "0") counts += row + " ";
  }
  return counts;
}

TEST_F(CallListsTest, HoursAreTheDaysTwentyFourHoursAndTheTextDrawsTheirBars) {
  // Hour 10 has two named calls at 10:05 and the one without a name at 10:20, which makes 3.
  EXPECT_EQ(hour_counts(csv({"hours"})), "9,2 10,3 22,1 ");
  EXPECT_EQ(hour_counts(csv({"hours", "--with-local", "--with-sysop"})), "7,1 9,2 10,3 22,1 ");
  EXPECT_EQ(hour_counts(csv({"hours", "--node", "002"})), "9,1 10,2 ");
  const RunResult text = board_.run({"show", "hours", "--as-of", "1996-03-15"});
  ASSERT_EQ(text.status, 0);
  const std::string block = "\u2588";
  // The busiest hour gets a bar of forty blocks, and the line break after it proves that it is no
  // longer. The lambda joins strings because a block is three bytes in UTF-8, which the string
  // constructor that repeats one char cannot do.
  EXPECT_NE(text.out.find("  10      3  " +
                          [&] {
                            std::string bar;
                            for (int i = 0; i < 40; ++i) bar += block;
                            return bar;
                          }() +
                          "\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("   9      2  "), std::string::npos) << text.out;
  for (size_t at = 0, end; (end = text.out.find('\n', at)) != std::string::npos; at = end + 1) {
    size_t columns = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the 120 bytes
    // of a full bar count as 40 columns.
    for (size_t i = at; i < end; ++i) columns += (text.out[i] & 0xC0) != 0x80;
    EXPECT_LE(columns, 79u);
  }
}

TEST_F(CallListsTest, HiddenAndMergedCallersCountInEveryListOfCalls) {
  ASSERT_EQ(board_.run({"merge", "CY ORR", "Ann Lee"}).status, 0);
  ASSERT_EQ(board_.run({"hide", "bob ray"}).status, 0);
  // Ann's two calls and the one merged into them make 3.
  EXPECT_EQ(csv({"callers"}), "rank,first_name,last_name,calls\r\n1,Ann,Lee,3\r\n");
  EXPECT_EQ(hour_counts(csv({"hours"})), "9,1 10,2 22,1 ");
  // Of the three calls on 03-15 one is hidden, and the other two now belong to one caller. The
  // upload goes with the hidden caller.
  EXPECT_EQ(csv({"days", "--top", "1"}),
            "date,calls,callers,downloads,uploads\r\n1996-03-15,2,1,1,0\r\n");
  // The merged call of 03-15 is no longer a first call, as Ann had called the day before.
  EXPECT_EQ(
      csv({"new-callers"}),
      "date,node,first_name,last_name,place\r\n1996-03-14,001,Ann,Lee,\"from Tampa, FL\"\r\n");
  EXPECT_EQ(csv({"last-callers", "--top", "2"}),
            "date,time,node,first_name,last_name,place,speed,downloads,uploads\r\n"
            "1996-03-15,22:30,001,Ann,Lee,\"from Tampa, FL\",14400,1,0\r\n"
            "1996-03-15,10:05,002,Ann,Lee,\"from Tampa, FL\",14400,0,0\r\n");
  // Hour 9 goes back from 1 to 2 and hour 10 from 2 to 3; the merge changes no hour, since it only
  // renames the caller.
  EXPECT_EQ(hour_counts(csv({"hours", "--with-hidden"})), "9,2 10,3 22,1 ");
  // The hidden caller's calls are taken off the hours of the period and the
  // nodes asked only.
  EXPECT_EQ(hour_counts(csv({"hours", "--node", "002"})), "10,2 ");
  // Hour 10 has just one call today: Bob's is hidden, and the call without a name belongs to
  // 03-13.
  EXPECT_EQ(hour_counts(csv({"hours", "--period", "today"})), "10,1 22,1 ");
  EXPECT_EQ(hour_counts(csv({"hours", "--period", "yesterday", "--node", "001"})), "9,1 ");
  EXPECT_EQ(hour_counts(csv({"hours", "--with-local", "--with-sysop"})), "7,1 9,1 10,2 22,1 ");
  // Undoing the merge does not undo the hiding, so Bob still needs --with-hidden to be listed.
  ASSERT_EQ(board_.run({"unmerge", "cy orr"}).status, 0);
  EXPECT_EQ(csv({"callers", "--with-hidden"}),
            "rank,first_name,last_name,calls\r\n1,Ann,Lee,2\r\n1,Bob,Ray,2\r\n3,Cy,Orr,1\r\n");
}

// A period without calls is an answer and not an error, so the status stays 0. This holds for
// hours too, whose rows otherwise include hours with a count of zero.
TEST_F(CallListsTest, AnEmptyPeriodSaysSo) {
  for (const char* list : {"callers", "last-callers", "hours", "days", "new-callers"}) {
    const RunResult r =
        board_.run({"show", list, "--since", "1996-01-01", "--until", "1996-01-31"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" in this period\n"), std::string::npos) << list << "\n" << r.out;
  }
}

}  // namespace
}  // namespace glean::top_test
