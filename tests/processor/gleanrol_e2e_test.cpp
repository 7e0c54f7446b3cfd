// gleanrol in a real 80x25 terminal (tmux): the start screens, a run to its
// final window, the quit confirmation, Ctrl-C.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/record/node_config.h"
#include "tests/support/tmux_session.h"

namespace glean::e2e {
namespace {

// Three log lines: a sign-on, its connection and a download.
constexpr const char* kLog =
    "08:00 Lisa Brown from Dayton, OH [NORMAL] at 28800 bps on Node 1, 03-01-96\r\n"
    "08:01 * Connect ARQ/V42BIS Databits:8 Parity:N MNP:Y CONF:LAPM Detected:ANSI\r\n"
    "08:02 * File [SCANV117.ZIP] downloaded via Kermit (CPS = 2593)\r\n";

constexpr const char* kStartPrompt = "Press a key to continue, or wait 5 seconds";
constexpr const char* kFinal = "Activity Log Processed!, Press any key to exit!";

// A board: drive C: with the default directories, node 001 saved with the
// defaults, and its activity log.
class GleanrolE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available())
      FAIL() << "tmux is not installed: the end-to-end tests drive the programs in it";
    char pattern[] = "/tmp/gleanrol-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::create_directories(dir_ / "c" / "WC30" / "DISP");
    const NodeConfig config = default_node_config("001");
    std::ofstream(dir_ / "GLEANSET.001", std::ios::binary)
        .write(reinterpret_cast<const char*>(&config), sizeof config);
    std::ofstream(dir_ / "c" / "WC30" / "ACTIVITY.001", std::ios::binary) << kLog;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  TmuxOptions options(const char* term = "tmux-256color") const {
    TmuxOptions o;
    o.term = term;
    o.dir = dir_.string();
    o.env = {"GLEAN_DRIVE_C=" + (dir_ / "c").string()};
    return o;
  }
  std::string import_file() const {
    std::ifstream in(dir_ / "gleanrol.out", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The pane shows the shell's screen again: the marker, nothing of the program.
  static void expect_restored(TmuxSession& s) {
    EXPECT_TRUE(s.wait_for_text_gone("Glean Roll")) << s.text();
    EXPECT_EQ(s.rows()[0], s.options().marker) << s.text();
  }

  std::filesystem::path dir_;
};

TEST_F(GleanrolE2E, RunsToTheFinalWindowAndRestoresThePane) {
  for (const char* term : {"tmux-256color", "screen"}) {
    SCOPED_TRACE(term);
    std::filesystem::remove(dir_ / "gleanrol.out");
    TmuxSession s({GLEANROL_PATH, "001"}, options(term));
    ASSERT_TRUE(s.wait_for_text(kStartPrompt)) << s.text();
    auto rows = s.rows();
    EXPECT_NE(rows[3].find("Glean Roll Configuration"), std::string::npos) << rows[3];
    EXPECT_NE(rows[4].find("B.B.S. Name ..................YOUR BBS NAME"), std::string::npos)
        << rows[4];
    EXPECT_NE(rows[19].find("Processing Activity Log using above Configuration for node 001"),
              std::string::npos)
        << rows[19];
    EXPECT_NE(rows[0].find("░░░░"), std::string::npos) << rows[0];
    s.send_keys({"Space"});
    ASSERT_TRUE(s.wait_for_text(kFinal)) << s.text();
    rows = s.rows();
    EXPECT_NE(rows[14].find("  3 records processed"), std::string::npos) << s.text();
    EXPECT_NE(s.text().find("Glean Roll! v.09b"), std::string::npos);
    EXPECT_NE(rows[24].find("[F1]=Help"), std::string::npos) << rows[24];
    s.send_keys({"Enter"});
    EXPECT_EQ(s.wait_exit(), 0);
    expect_restored(s);
    EXPECT_NE(import_file().find("SCANV117.ZIP"), std::string::npos);
  }
}

TEST_F(GleanrolE2E, WindowColoursReachTheTerminal) {
  TmuxSession s({GLEANROL_PATH, "001"}, options());
  ASSERT_TRUE(s.wait_for_text(kStartPrompt)) << s.text();
  const std::string text = s.text_with_attributes();
  // Summary window 0x3F (bright white on cyan), background 0x01 shade (blue on black).
  EXPECT_NE(text.find("\033[97m\033[46m"), std::string::npos) << text;
  EXPECT_NE(text.find("\033[34m\033[40m░"), std::string::npos) << text;
  s.send_keys({"M-x"});
  ASSERT_TRUE(s.wait_for_text("Quit demo, are you sure?"));
  s.send_keys({"y"});
  EXPECT_EQ(s.wait_exit(), 0);
}

// Alt-X at the start prompt, then the answer: Y ends the run at once; N takes
// the question away and the run goes on (the pause without its time limit: a
// key starts the run, another leaves the final window). Either way the run
// ends with status 0 and the terminal as it was.
TEST_F(GleanrolE2E, AltXAnswers) {
  struct Step {
    const char* key;
    const char* text;  // what the screen shows next; nullptr: the run has ended
    bool gone;         // the text has left the screen
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // clang-format off
  const Case cases[] = {
      {"yes quits", {{"y", nullptr, false}}},
      {"no goes on", {{"n", "Quit demo", true}, {"Space", kFinal, false}, {"Enter", nullptr, false}}},
  };
  // clang-format on
  const std::filesystem::path disp = dir_ / "c" / "WC30" / "DISP";
  const std::string old = "@07@@CLS@\r\nlast night's list\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"BULL99.BBS", "HELLO9.BBS"})
      std::ofstream(disp / name, std::ios::binary) << old;
    TmuxSession s({GLEANROL_PATH, "001"}, options());
    ASSERT_TRUE(s.wait_for_text(kStartPrompt)) << s.text();
    s.send_keys({"M-x"});
    ASSERT_TRUE(s.wait_for_text("Quit demo, are you sure? Y")) << s.text();
    for (const Step& step : c.steps) {
      s.send_keys({step.key});
      if (!step.text) continue;
      ASSERT_TRUE(step.gone ? s.wait_for_text_gone(step.text) : s.wait_for_text(step.text))
          << s.text();
    }
    EXPECT_EQ(s.wait_exit(), 0);
    expect_restored(s);
    // A quit at the start prompt leaves both display files as they were.
    const bool quit = c.steps.size() == 1;
    for (const char* name : {"BULL99.BBS", "HELLO9.BBS"}) {
      std::ifstream in(disp / name, std::ios::binary);
      const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      EXPECT_EQ(now == old, quit) << name;
      EXPECT_NE(now.find(quit ? "last night's list" : "SCANV117.ZIP"), std::string::npos) << name;
    }
  }
}

// In a terminal of 24 rows the screen says how to get the 25th.
TEST_F(GleanrolE2E, TwentyFourRowsSayHowToGetTwentyFive) {
  TmuxOptions o = options();
  o.rows = 24;
  TmuxSession s({GLEANROL_PATH, "001"}, o);
  ASSERT_TRUE(s.wait_for_text("the terminal is 80x24: resize -s 25 80, or set its size"))
      << s.text();
  s.send_keys({"M-x"});
  ASSERT_TRUE(s.wait_for_text("Quit demo, are you sure? Y")) << s.text();
  s.send_keys({"y"});
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(GleanrolE2E, CtrlCEndsTheRunLikeSigint) {
  TmuxSession s({GLEANROL_PATH, "001"}, options());
  ASSERT_TRUE(s.wait_for_text(kStartPrompt)) << s.text();
  s.send_keys({"C-c"});
  EXPECT_EQ(s.wait_exit(), 128 + 2);
  EXPECT_TRUE(s.wait_for_text_gone("Glean Roll Configuration")) << s.text();
  // A failed run's console lines are written to the normal screen afterwards.
  EXPECT_EQ(s.rows()[0], s.options().marker) << s.text();
  EXPECT_NE(s.text().find("Argv is 001"), std::string::npos) << s.text();
}

TEST_F(GleanrolE2E, ClosingTheTerminalEndsTheRun) {
  TmuxSession s({GLEANROL_PATH, "001"}, options());
  ASSERT_TRUE(s.wait_for_text(kStartPrompt)) << s.text();
  s.hang_up();
  EXPECT_EQ(s.wait_exit(), 128 + 1);
}

}  // namespace
}  // namespace glean::e2e
