// gleanset in a real 80x25 terminal (tmux): a new node saved with F10, the
// quit confirmation, an invalid node id.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/tmux_session.h"

namespace glean::e2e {
namespace {

// A directory with drive C: holding the default board directories.
class GleansetE2E : public testing::Test {
 protected:
  void SetUp() override {
    // Without tmux the test fails instead of being skipped. FAIL returns from SetUp at once, so
    // the test body does not run and dir_ is still empty when TearDown is called.
    if (!TmuxSession::available())
      FAIL() << "tmux is not installed: the end-to-end tests drive the programs in it";
    char pattern[] = "/tmp/gleanset-e2e-XXXXXX";
    // mkdtemp writes the chosen name over the X's, which is why pattern is a writable array and
    // dir_ takes its value only after the call has succeeded.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::create_directories(dir_ / "c" / "WC30" / "DISP");
  }
  void TearDown() override {
    std::error_code ec;
    // An empty dir_ means SetUp stopped early and there is nothing to delete. The error_code form
    // reports trouble in ec instead of throwing out of TearDown.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  TmuxOptions options() const {
    TmuxOptions o;
    o.dir = dir_.string();
    // The variable maps drive C: to the c subdirectory, so C:\WC30 becomes dir_/c/WC30, while node
    // files land in dir_ itself.
    o.env = {"GLEAN_DRIVE_C=" + (dir_ / "c").string()};
    return o;
  }
  std::string node_file(const char* name) const {
    // Binary mode keeps the record's zero bytes and padding as they are. A file that cannot be
    // opened reads as an empty string, so a comparison with a full record then fails.
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool any_node_file() const {
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. Only
    // the top level of dir_ is looked through.
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().filename().string().rfind("GLEANSET.", 0) == 0) return true;
    return false;
  }

  std::filesystem::path dir_;
};

// The record of a new node saved without changes, byte by byte: the defaults
// padded to their edit lengths, "V 5.0" and the node id; zero elsewhere.
std::string saved_new_node(const std::string& node_id) {
  struct Text {
    size_t offset;
    std::string text;
  };
  // resize adds blanks up to width and would cut a longer text: "Glean" with width 15 becomes five
  // letters and ten blanks.
  auto padded = [](std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
  };
  const Text texts[] = {
      {0, padded("YOUR BBS NAME", 24)},
      {45, padded("Glean", 15)},
      {61, padded("Roller", 25)},
      {132, padded("C:\\WC30", 43)},
      {177, padded("C:\\WC30\\DISP\\BULL99.BBS", 43)},
      {222, padded("C:\\WC30\\DISP\\HELLO9.BBS", 43)},
      {271, "Y"},
      {273, "Y"},
      {275, "@78@"},
      {281, "@09@"},
      {287, "@0F@"},
      {293, "@09@"},
      {299, "@0B@"},
      {305, "@0C@"},
      {311, node_id},
      {315, "V 5.0"},
      {321, "O"},
  };
  // Starting from zero bytes supplies the terminators and gaps. The name fills offsets 0 to 23 and
  // leaves 24 to 44 zero; the last text, at 321, leaves one zero byte at 322.
  std::string record(323, '\0');
  // Each text replaces exactly as many bytes as it has, so the record stays 323 bytes long and
  // later offsets do not shift.
  for (const Text& t : texts) record.replace(t.offset, t.text.size(), t.text);
  return record;
}

TEST_F(GleansetE2E, NewNodeSavedWithF10) {
  TmuxSession s({GLEANSET_PATH}, options());
  ASSERT_TRUE(s.wait_for_text("What Node are you configuring?")) << s.text();
  EXPECT_NE(s.text().find("Glean Roller Configuration V 1.0"), std::string::npos);
  EXPECT_NE(s.text().find("[F10=Save & Quit]"), std::string::npos);
  s.send_text("7");
  s.send_keys({"Enter"});
  // Waiting for the form before F10 makes sure the key reaches the form and not the node prompt.
  ASSERT_TRUE(s.wait_for_text("B.B.S. Name ..................YOUR BBS NAME")) << s.text();
  EXPECT_NE(s.text().find("This is the Header Color"), std::string::npos);
  s.send_keys({"F10"});
  ASSERT_TRUE(s.wait_for_text("Configuration Saved, press any key to exit!")) << s.text();
  // The file is read while the message is still on the screen, which shows that saving comes
  // first. It is read again after the exit to show that nothing changed it on the way out.
  EXPECT_EQ(node_file("GLEANSET.007"), saved_new_node("007")) << "written before the message";
  EXPECT_EQ(s.wait_exit(), 0) << "ends by itself after about 2.8 seconds";
  EXPECT_TRUE(s.wait_for_text_gone("Glean Roller")) << s.text();
  EXPECT_NE(s.text().find(s.options().marker), std::string::npos) << s.text();
  EXPECT_EQ(node_file("GLEANSET.007"), saved_new_node("007"));
}

TEST_F(GleansetE2E, QuitConfirmation) {
  TmuxSession s({GLEANSET_PATH}, options());
  ASSERT_TRUE(s.wait_for_text("What Node are you configuring?")) << s.text();
  // The digit is typed without Enter, so no node has been chosen when M-x, tmux's name for Alt-X,
  // asks the question.
  s.send_text("4");
  s.send_keys({"M-x"});
  ASSERT_TRUE(s.wait_for_text("Quit Glean Roll Configuration, are you sure? Y")) << s.text();
  s.send_keys({"n"});
  ASSERT_TRUE(s.wait_for_text_gone("Quit Glean Roll Configuration")) << s.text();
  EXPECT_NE(s.text().find("What Node are you configuring?"), std::string::npos);
  s.send_keys({"M-x"});
  ASSERT_TRUE(s.wait_for_text("Quit Glean Roll Configuration, are you sure?")) << s.text();
  s.send_keys({"y"});
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_TRUE(s.wait_for_text_gone("What Node")) << s.text();
  EXPECT_NE(s.text().find(s.options().marker), std::string::npos) << s.text();
  EXPECT_FALSE(any_node_file()) << "quit at the prompt opens no node file";
}

TEST_F(GleansetE2E, InvalidNodeId) {
  TmuxSession s({GLEANSET_PATH}, options());
  ASSERT_TRUE(s.wait_for_text("What Node are you configuring?")) << s.text();
  s.send_text("0");
  s.send_keys({"Enter"});
  ASSERT_TRUE(s.wait_for_text("Invalid Node ID")) << s.text();
  EXPECT_NE(s.text().find("[ Error ]"), std::string::npos) << s.text();
  // The first key only closes the error box; the Escape after it leaves the prompt, and a refused
  // id still ends with status 0.
  s.send_keys({"Space"});
  ASSERT_TRUE(s.wait_for_text_gone("Invalid Node ID")) << s.text();
  s.send_keys({"Escape"});
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_FALSE(any_node_file());
}

// A node on the command line opens its form at once: no node prompt.
TEST_F(GleansetE2E, NodeOnTheCommandLineSkipsThePrompt) {
  TmuxSession s({GLEANSET_PATH, "7"}, options());
  ASSERT_TRUE(s.wait_for_text("B.B.S. Name ..................YOUR BBS NAME")) << s.text();
  // The form is already up at this point. Checked earlier, the absence of the prompt would also
  // hold for a screen not yet drawn.
  EXPECT_EQ(s.text().find("What Node are you configuring?"), std::string::npos) << s.text();
  s.send_keys({"F10"});
  ASSERT_TRUE(s.wait_for_text("Configuration Saved, press any key to exit!")) << s.text();
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(node_file("GLEANSET.007"), saved_new_node("007"));
}

// In a terminal of 24 rows the screen says how to get the 25th.
TEST_F(GleansetE2E, TwentyFourRowsSayHowToGetTwentyFive) {
  TmuxOptions o = options();
  o.rows = 24;
  TmuxSession s({GLEANSET_PATH}, o);
  ASSERT_TRUE(s.wait_for_text("the terminal is 80x24: resize -s 25 80, or set its size"))
      << s.text();
  // The program still reads keys at this size, and Escape ends it normally.
  s.send_keys({"Escape"});
  EXPECT_EQ(s.wait_exit(), 0);
}

// A terminal it cannot drive: the message names TERM and its value, status 1.
TEST_F(GleansetE2E, UnusableTermIsNamedWithItsValue) {
  struct Case {
    std::vector<std::string> command;
    const char* term;  // TERM in the pane
    const char* said;
  };
  // In the last case the pane has a usable TERM, but env -u removes it before gleanset starts, so
  // the unset variable is tested apart from the pane's own setting.
  const Case cases[] = {
      {{GLEANSET_PATH}, "dumb", "gleanset: needs a full-screen terminal; TERM is dumb"},
      {{GLEANSET_PATH},
       "no-such-terminal",
       "gleanset: needs a full-screen terminal; TERM is no-such-terminal,"},
      {{"env", "-u", "TERM", GLEANSET_PATH},
       "tmux-256color",
       "gleanset: needs a full-screen terminal; TERM is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    TmuxOptions o = options();
    o.term = c.term;
    TmuxSession s(c.command, o);
    ASSERT_TRUE(s.wait_for_text(c.said)) << s.text();
    std::string flat = s.text();  // the message as one line, where the pane wrapped it
    // The advice can be split by a line break at the pane's edge, so every newline is removed
    // before the search.
    std::erase(flat, '\n');
    EXPECT_NE(flat.find("set TERM to the terminal's type (TERM=xterm-256color, say)"),
              std::string::npos)
        << s.text();
    EXPECT_EQ(s.wait_exit(), 1);
  }
}

}  // namespace
}  // namespace glean::e2e
