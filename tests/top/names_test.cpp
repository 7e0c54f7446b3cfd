// Hidden and merged names: kept in the store, applied to every list at the
// moment it is made, compared as the SysOp names are, and undone again.
#include "tests/top/top_test_support.h"
#include "top/schema.h"
#include "top/sqlite_db.h"

namespace glean::top_test {
namespace {

class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.add_node("001");
    std::string log;
    const auto call = [&log](std::string_view first, std::string_view last, int downloads) {
      log += sign_on(first, last);
      for (int i = 0; i < downloads; ++i) log += download(std::string(first) + ".ZIP");
    };
    call("Test", "User", 5);
    call("Bob", "Miller", 4);
    call("JOHN", "SMITH", 3);
    call("Jon", "Smith", 2);
    call("john", "smith", 1);
    board_.write_log("001", log);
    EXPECT_EQ(board_.run({"import", "001"}).status, 0);
  }
  RunResult run(std::vector<std::string> args) const { return board_.run(std::move(args)); }
  Board board_;
};

TEST_F(NamesTest, HiddenCallersAreInNoListUnlessAskedAndComeBackWhenUnhidden) {
  const std::string all = board_.csv({"leechers"});
  EXPECT_EQ(all,
            "rank,first_name,last_name,transfers\r\n1,Test,User,5\r\n2,Bob,Miller,4\r\n"
            "3,JOHN,SMITH,3\r\n4,Jon,Smith,2\r\n5,john,smith,1\r\n");
  const RunResult hide = run({"hide", "TEST user  ", "nobody"});
  EXPECT_EQ(hide.status, 0) << hide.err;
  EXPECT_EQ(hide.out, "hidden  NOBODY\nhidden  TEST USER\n");
  EXPECT_EQ(board_.csv({"leechers", "--top", "1"}),
            "rank,first_name,last_name,transfers\r\n1,Bob,Miller,4\r\n");
  // Their downloads are left out of the files too, as a SysOp's are.
  EXPECT_EQ(board_.csv({"files", "--top", "1"}), "rank,file,transfers\r\n1,Bob.ZIP,4\r\n");
  EXPECT_EQ(board_.csv({"leechers", "--top", "1", "--with-hidden"}),
            "rank,first_name,last_name,transfers\r\n1,Test,User,5\r\n");
  EXPECT_EQ(board_.csv({"files", "--top", "1", "--with-hidden"}),
            "rank,file,transfers\r\n1,Test.ZIP,5\r\n");
  EXPECT_EQ(run({"unhide", "Test User"}).status, 0);
  EXPECT_EQ(board_.csv({"leechers"}), all);
  const RunResult again = run({"unhide", "Test User"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("TEST USER is not hidden"), std::string::npos) << again.err;
}

TEST_F(NamesTest, AMergedCallerCountsAsOneUnderTheNameMergedInto) {
  const std::string all = board_.csv({"leechers"});
  const RunResult merge = run({"merge", "JON SMITH", "John Smith"});
  EXPECT_EQ(merge.status, 0) << merge.err;
  EXPECT_EQ(merge.out, "merged  JON SMITH into John Smith\n");
  // JOHN SMITH and john smith are John Smith's spellings too.
  EXPECT_EQ(board_.csv({"leechers"}),
            "rank,first_name,last_name,transfers\r\n1,John,Smith,6\r\n2,Test,User,5\r\n"
            "3,Bob,Miller,4\r\n");
  // A merge of a merged name goes on; a hidden name it ends at hides it.
  EXPECT_EQ(run({"merge", "Bob Miller", "jon smith"}).status, 0);
  EXPECT_EQ(board_.csv({"leechers", "--top", "1"}),
            "rank,first_name,last_name,transfers\r\n1,John,Smith,10\r\n");
  EXPECT_EQ(run({"hide", "John Smith"}).status, 0);
  EXPECT_EQ(board_.csv({"leechers"}), "rank,first_name,last_name,transfers\r\n1,Test,User,5\r\n");
  EXPECT_EQ(
      run({"names"}).out,
      "hidden  JOHN SMITH\nmerged  BOB MILLER into jon smith\nmerged  JON SMITH into John Smith\n");
  EXPECT_EQ(run({"unhide", "john smith"}).status, 0);
  EXPECT_EQ(run({"unmerge", "bob miller"}).status, 0);
  EXPECT_EQ(run({"unmerge", "Jon Smith"}).status, 0);
  EXPECT_EQ(board_.csv({"leechers"}), all);
  EXPECT_EQ(run({"names"}).out, "no names hidden or merged\n");
}

TEST_F(NamesTest, MergesThatLeadBackAndWrongCommandLinesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  ASSERT_EQ(run({"merge", "Jon Smith", "John Smith"}).status, 0);
  const Case cases[] = {
      {{"merge", "john smith", "JON SMITH"}, 1, "JON SMITH is already merged into JOHN SMITH"},
      {{"merge", "Bob Miller", "bob MILLER"}, 1, "BOB MILLER cannot be merged into itself"},
      {{"unmerge", "Bob Miller"}, 1, "BOB MILLER is not merged"},
      {{"merge", "Bob Miller"}, 2, "merge takes a name FROM and a name INTO"},
      {{"unmerge"}, 2, "unmerge takes one name"},
      {{"hide"}, 2, "hide needs a name"},
      {{"names", "Bob"}, 2, "names takes no name"},
  };
  for (const Case& c : cases) {
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(run({"names"}).out, "merged  JON SMITH into John Smith\n");
}

// The lists of files, protocols and nodes take a hidden caller's transfers
// off their tallies (through the tallies by caller), and give what counting
// the transfers themselves gives: for every period, node, local transfers and
// the SysOp's, whether the names were hidden before or after the transfers
// were imported, and with a name merged into a hidden one. The count from
// the transfers is what a store whose ids are too large for the tallies by
// caller makes.
TEST(HiddenCallersInLists, AreTakenOffFilesProtocolsAndNodesAsCountedFromTheTransfers) {
  const std::string first_part = sign_on("Ann", "Lee", "03-13-96") + download("A.ZIP") +
                                 download("B.ZIP", 2000, "Ymodem") +
                                 sign_on("Bot", "Crawl", "03-14-96") + download("A.ZIP") +
                                 download("C.ZIP", 900, "Ymodem") + upload("U.ZIP");
  const std::string log1 = first_part + local_sign_on("Glean", "Roller", "03-15-96") +
                           download("A.ZIP", 9999, "local") + sign_on("BOT", "CRAWL", "03-15-96") +
                           download("B.ZIP") + download("B.ZIP", 1200, "Xmodem") +
                           sign_on("Bot", "Clone", "03-15-96") + download("C.ZIP");
  const std::string log2 = sign_on("Bot", "Crawl", "03-15-96") + download("A.ZIP") +
                           upload("V.ZIP") + sign_on("Cy", "Orr", "03-15-96") + download("C.ZIP");
  const std::vector<std::vector<std::string>> choices = {
      {},
      {"--with-sysop", "--with-local"},
      {"--with-local"},
      {"--node", "002"},
      {"--period", "today", "--as-of", "1996-03-15"},
      {"--period", "yesterday", "--as-of", "1996-03-15", "--node", "001"},
      {"--since", "1996-03-13", "--until", "1996-03-14", "--with-sysop"},
  };
  const auto every_list = [&choices](const Board& board) {
    std::vector<std::string> out;
    for (const char* list : {"files", "protocols", "nodes"})
      for (std::vector<std::string> args : choices) {
        args.insert(args.begin(), list);
        out.push_back(board.csv(args));
      }
    return out;
  };
  for (const bool hidden_first : {false, true}) {
    SCOPED_TRACE(hidden_first ? "hidden before the import" : "hidden after it");
    Board board;
    board.add_node("001");
    board.add_node("002");
    const auto hide = [&board] {
      ASSERT_EQ(board.run({"merge", "Bot Clone", "Bot Crawl"}).status, 0);
      ASSERT_EQ(board.run({"hide", "bot crawl", "Glean Roller"}).status, 0);
    };
    // The lists as counted from the transfers: with a caller numbered 2^31
    // for a moment, too large for the tallies by caller.
    const auto counted_from_transfers = [&board, &every_list] {
      Database db(kStoreName, false, kBusyTimeoutMs);
      db.exec(
          "INSERT INTO callers (id, first_name, last_name, sysop) VALUES (2147483648, 'Z', 'Z', "
          "0)");
      const std::vector<std::string> lists = every_list(board);
      db.exec("DELETE FROM callers WHERE id = 2147483648");
      return lists;
    };
    if (hidden_first) hide();
    // In two imports of node 001: the names are met again in the second.
    board.write_log("001", first_part);
    ASSERT_EQ(board.run({"import", "001"}).status, 0);
    board.write_log("001", log1);
    board.write_log("002", log2);
    ASSERT_EQ(board.run({"import", "001", "002"}).status, 0);
    if (!hidden_first) hide();
    const std::vector<std::string> taken_off = every_list(board);
    // Bot Crawl's downloads are out of them: A.ZIP is Ann's alone on 001.
    EXPECT_NE(taken_off[0].find("A.ZIP,1"), std::string::npos) << taken_off[0];
    EXPECT_EQ(counted_from_transfers(), taken_off);
    // And as the names are let go again, one after the other.
    ASSERT_EQ(board.run({"unhide", "Glean Roller"}).status, 0);
    EXPECT_EQ(every_list(board), counted_from_transfers());
    ASSERT_EQ(board.run({"unmerge", "Bot Clone"}).status, 0);
    EXPECT_EQ(every_list(board), counted_from_transfers());
  }
}

}  // namespace
}  // namespace glean::top_test
