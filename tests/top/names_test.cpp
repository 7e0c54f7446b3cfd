// Hidden and merged names: kept in the store, applied to every list at the
// moment it is made, compared as the SysOp names are, and undone again.
#include "tests/top/top_test_support.h"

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

}  // namespace
}  // namespace glean::top_test
