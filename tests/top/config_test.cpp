// glean.toml: what a right file sets, and how a wrong one is refused (its
// line, the key and what the key takes), and check-config over both.
#include <gtest/gtest.h>

#include "tests/top/top_test_support.h"
#include "top/config/glean_config.h"

namespace glean {
namespace {

using top_test::Board;

TEST(Config, AFullFileSetsEveryPart) {
  // The raw string hands the backslashes to the parser unchanged, and the single quotes around the
  // path make it a TOML literal string, in which they are no escapes.
  const auto read = parse_config(R"(nodes = ["1", "002"]
[[bulletin]]
node = "7"
path = 'C:\WC30\DISP\BULL98.BBS'
lists = ["leechers", "files"]
period = "month"
top = 5
[[bulletin]]
node = "002"
path = "/srv/bbs/BULL99.BBS"
[site]
dir = "/var/www/bbs"
base_url = "https://bbs.example.org/"
[[announce]]
mark = "chat"
command = "post-upload --channel files"
timeout = 20
[watch]
quiet = 0.5
poll = 7
retry = 11
)",
                                 "glean.toml");
  // The result is either a Config or a ConfigError. The assertion stops the test before std::get
  // could throw, and the error's message is only fetched when there is one.
  ASSERT_TRUE(std::holds_alternative<Config>(read)) << std::get<ConfigError>(read).message;
  const Config& c = std::get<Config>(read);
  EXPECT_TRUE(c.from_file);
  EXPECT_FALSE(c.all_nodes);
  // Node ids are padded to three digits on reading, here and in the bulletins, so "1" and "7"
  // become 001 and 007 and can be compared with ids from elsewhere.
  EXPECT_EQ(c.nodes, (std::vector<std::string>{"001", "002"}));
  ASSERT_EQ(c.bulletins.size(), 2u);
  EXPECT_EQ(c.bulletins[0].node, "007");
  EXPECT_EQ(c.bulletins[0].path, "C:\\WC30\\DISP\\BULL98.BBS");
  EXPECT_EQ(c.bulletins[0].lists, (std::vector<std::string>{"leechers", "files"}));
  EXPECT_EQ(c.bulletins[0].period, "month");
  EXPECT_EQ(c.bulletins[0].top, 5);
  // Left out: the defaults of the bulletin command.
  EXPECT_EQ(c.bulletins[1].lists, std::vector<std::string>{"leechers"});
  EXPECT_EQ(c.bulletins[1].period, "all");
  EXPECT_EQ(c.bulletins[1].top, 10);
  ASSERT_TRUE(c.site);
  EXPECT_EQ(c.site->dir, "/var/www/bbs");
  EXPECT_EQ(c.site->base_url, "https://bbs.example.org/");
  ASSERT_EQ(c.announcements.size(), 1u);
  EXPECT_EQ(c.announcements[0].mark, "chat");
  EXPECT_EQ(c.announcements[0].command, "post-upload --channel files");
  EXPECT_EQ(c.announcements[0].timeout_s, 20);
  // The quiet time may be a fraction and is kept in milliseconds, so 0.5 s becomes 500. The other
  // two are whole seconds and stay as written.
  EXPECT_EQ(c.watch.quiet_ms, 500);
  EXPECT_EQ(c.watch.poll_s, 7);
  EXPECT_EQ(c.watch.retry_s, 11);
}

TEST(Config, AnEmptyFileOrNoFileIsEveryDefault) {
  // A missing file is no error for read_config: it gives the same defaults as an empty text, and a
  // caller that cares has to look at from_file.
  for (const auto& read : {parse_config("", "glean.toml"), read_config("no-such.toml")}) {
    ASSERT_TRUE(std::holds_alternative<Config>(read));
    const Config& c = std::get<Config>(read);
    EXPECT_TRUE(c.all_nodes);
    EXPECT_TRUE(c.bulletins.empty() && c.announcements.empty() && !c.site);
    EXPECT_EQ(c.watch.quiet_ms, 2000);
  }
  EXPECT_FALSE(std::get<Config>(read_config("no-such.toml")).from_file);
}

TEST(Config, AWrongFileIsRefusedWithItsLineKeyAndWhatIsExpected) {
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"nodes = \"some\"\n",
       "glean.toml:1: nodes: \"some\": expected \"all\" or a list of node ids"},
      {"nodes = [1, 2]\n", "glean.toml:1: nodes: expected \"all\" or a list of node ids"},
      {"nodes = [\"a/b\"]\n", "glean.toml:1: nodes: expected"},
      {"\n[watch]\nquite = 3\n",
       "glean.toml:3: watch.quite: unknown key (expected one of quiet, poll, retry)"},
      {"[watch]\nquiet = \"2\"\n", "glean.toml:2: watch.quiet: expected seconds from 0.1 to 3600"},
      {"[watch]\nquiet = 0\n", "glean.toml:2: watch.quiet: expected seconds"},
      {"[watch]\npoll = 0\n",
       "glean.toml:2: watch.poll: 0 is out of range (expected a whole number from 1 to 3600)"},
      {"[watch]\npoll = 2.5\n", "glean.toml:2: watch.poll: expected a whole number from 1 to 3600"},
      {"watch = 3\n", "glean.toml:1: watch: expected a table, written [watch]"},
      {"[[bulletin]]\nnode = \"1\"\npath = \"B.BBS\"\nlists = [\"leechers\", \"leechrs\"]\n",
       "glean.toml:4: bulletin[1].lists: unknown list \"leechrs\" (expected a list of lists from "
       "leechers, uploaders"},
      {"[[bulletin]]\nnode = \"1\"\npath = \"B.BBS\"\nperiod = \"fortnight\"\n",
       "glean.toml:4: bulletin[1].period: unknown period \"fortnight\" (expected today, yesterday"},
      {"[[bulletin]]\nnode = \"1\"\npath = \"B.BBS\"\ntop = 0\n",
       "glean.toml:4: bulletin[1].top: 0 is out of range (expected a whole number from 1"},
      {"[[bulletin]]\nnode = \"1\"\npath = \"A\"\n[[bulletin]]\nnode = \"2\"\n",
       "glean.toml:4: bulletin[2].path: missing (expected the display file to write)"},
      {"[[bulletin]]\npath = \"A\"\n", "glean.toml:1: bulletin[1].node: missing"},
      {"[[bulletin]]\nnode = \"1\"\npath = \"\"\n",
       "glean.toml:3: bulletin[1].path: expected a string that is not empty"},
      {"bulletin = 1\n", "glean.toml:1: bulletin: expected tables, each written [[bulletin]]"},
      {"[site]\nbase_url = \"https://x/\"\n", "glean.toml:1: site.dir: missing"},
      {"[site]\ndir = \"w\"\nbase_url = \"ftp://x/\"\n",
       "glean.toml:3: site.base_url: expected an address that starts with https:// or http://"},
      {"[[announce]]\nmark = \"m\"\n", "glean.toml:1: announce[1].command: missing"},
      {"[[announce]]\nmark = \"m\"\ncommand = \"c\"\ntimeout = -1\n",
       "glean.toml:4: announce[1].timeout: -1 is out of range"},
      {"nodes = \"all\"\nsite_dir = \"w\"\n",
       "glean.toml:2: site_dir: unknown key (expected one of nodes, bulletin, announce, site, "
       "watch)"},
      {"[site]\ndir = \"-w\"\n",
       "glean.toml:2: site.dir: expected a path that does not start with - (write ./-w)"},
      {"[[bulletin]]\nnode = \"1\"\npath = \"--add\"\n",
       "glean.toml:3: bulletin[1].path: expected a path that"},
      {"nodes = [\n", "glean.toml:1: not TOML: "},
      {"a = 1\na = 2\n", "glean.toml:2: not TOML: "},
  };
  for (const Case& c : cases) {
    const auto read = parse_config(c.text, "glean.toml");
    // A text that is wrongly accepted ends the whole test here, since there is no message to read.
    // A wrong message only fails its own case, and the loop goes on.
    ASSERT_TRUE(std::holds_alternative<ConfigError>(read)) << c.text;
    const std::string& message = std::get<ConfigError>(read).message;
    // Only the beginning is compared, so a case may stop early, as those with "not TOML: " do
    // before the details of what could not be parsed.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.text;
  }
}

TEST(CheckConfig, SaysWhetherTheFileIsValid) {
  Board board;
  const auto missing = board.run({"check-config"});
  // Here a missing file is a failure, unlike in read_config, because the command was asked about
  // that very file.
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("glean.toml: no configuration file"), std::string::npos)
      << missing.err;

  write_bytes("glean.toml", "nodes = [\"1\"]\n[watch]\nquiet = 1.5\n");
  const auto valid = board.run({"check-config"});
  EXPECT_EQ(valid.status, 0) << valid.err;
  // The settings in effect are printed, not just those in the file: poll and retry were left out
  // and show their default of 30 s, and node 1 appears padded.
  EXPECT_EQ(valid.out,
            "glean.toml: valid\nnodes: 001\nwatch: quiet 1.5 s, poll 30 s, retry 30 s\n");

  write_bytes("other.toml", "[watch]\nquiet = \"soon\"\n");
  // glean.toml is still there and valid, so the failure shows that the file named on the command
  // line is the one read, and its name is the one in the message.
  const auto wrong = board.run({"check-config", "other.toml"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "");
  // rfind with position 0 can match only at the start, so this asks whether the message begins
  // with the text.
  EXPECT_EQ(wrong.err.rfind("gleantop: other.toml:2: watch.quiet: expected seconds", 0), 0u)
      << wrong.err;
}

TEST(CheckConfig, AnInvalidFileDoesNotStopTheOtherCommands) {
  Board board;
  board.add_node("001");
  board.write_log("001", top_test::sign_on("JOHN", "DOE") + top_test::download("A.ZIP"));
  write_bytes("glean.toml", "nodes = 12\n");
  // The node is given on the command line, so the import does not depend on the file's nodes,
  // whose value here is neither "all" nor a list. The csv call below shows that reading the store
  // works beside such a file too.
  const auto r = board.run({"import", "001"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(board.csv({"leechers"}).find("JOHN") != std::string::npos, true);
}

}  // namespace
}  // namespace glean
