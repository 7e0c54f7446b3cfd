// Faults on a real terminal (tmux, 80x25): after each one the program ends
// with its status and the pane shows the shell's screen again, with the
// failure's console lines written below the marker, not lost.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fault_support.h"
#include "tests/support/log_feeder.h"
#include "tests/support/tmux_session.h"

namespace glean::faults {
namespace {

using e2e::TmuxOptions;
using e2e::TmuxSession;

class TerminalFaults : public BoardTest {
 protected:
  void SetUp() override {
    if (!TmuxSession::available())
      FAIL() << "tmux is not installed: the end-to-end tests drive the programs in it";
    BoardTest::SetUp();
    write_record("GLEANSET.001", board_record("001"));
    log_ = make_activity_log(1, 2, 3);
    write_bytes("c/WC30/ACTIVITY.001", log_.log);
  }
  TmuxOptions options() const {
    TmuxOptions o;
    o.dir = dir_.string();
    o.env = {"GLEAN_DRIVE_C=" + drive_.string()};
    o.keep_pane = true;
    return o;
  }
  // The shell's screen is back: the marker on the top row, nothing of the
  // program's windows, the terminal's modes as the shell had them (normal
  // screen, cursor shown, no mouse reports, keypad in its normal mode, the
  // title untouched), and every part of `said` somewhere on the pane.
  static void expect_restored(TmuxSession& s, std::initializer_list<const char*> said) {
    EXPECT_TRUE(s.wait_for_text_gone("Glean Roll")) << s.text();
    EXPECT_EQ(s.rows()[0], s.options().marker) << s.text();
    EXPECT_EQ(
        s.pane_format("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{keypad_cursor_flag}"),
        "0 1 0 0");
    EXPECT_EQ(s.pane_format("#{pane_title}").find("PWNED"), std::string::npos);
    // Long lines wrap at the pane's edge: look in the rows joined up.
    std::string joined;
    for (const std::string& row : s.rows()) joined += row;
    for (const char* part : said)
      EXPECT_NE(joined.find(part), std::string::npos) << part << "\n" << s.text();
  }

  ActivityLog log_;
};

TEST_F(TerminalFaults, ImportFileOnAFullDevice) {
  fs::create_symlink("/dev/full", "gleanrol.out");
  TmuxSession s({GLEANROL_PATH, "001", "f"}, options());
  EXPECT_EQ(s.wait_exit(), 1);
  expect_restored(s, {"fputs returned EOF", "gleanrol.out: No space left on device"});
}

TEST_F(TerminalFaults, ActivityLogIsADirectory) {
  fs::remove("c/WC30/ACTIVITY.001");
  fs::create_directory("c/WC30/ACTIVITY.001");
  TmuxSession s({GLEANROL_PATH, "001", "f"}, options());
  ASSERT_TRUE(s.wait_for_text("Cannot get info for file!")) << s.text();
  s.send_keys({"Space"});
  EXPECT_EQ(s.wait_exit(), 1);
  expect_restored(s, {"ACTIVITY.001: Is a directory"});
}

TEST_F(TerminalFaults, SigtermInTheMiddleOfTheLog) {
  const ActivityLog a = make_activity_log(1, 400, 10);
  fs::remove("c/WC30/ACTIVITY.001");
  ASSERT_EQ(mkfifo("c/WC30/ACTIVITY.001", 0644), 0);
  LogFeeder feeder(a.log, a.log.size() / 2);
  // The shell's own process id is gleanrol's after exec.
  TmuxSession s({"/bin/sh", "-c", "echo $$ > gleanrol.pid && exec \"$0\" 001 f", GLEANROL_PATH},
                options());
  feeder.start(dir_ / "c/WC30/ACTIVITY.001");
  ASSERT_TRUE(feeder.wait_first_part(std::chrono::seconds(20)));
  ASSERT_TRUE(wait_for_content(dir_ / "gleanrol.out")) << s.text();
  const pid_t pid = std::atoi(file_bytes("gleanrol.pid").c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  feeder.resume();
  EXPECT_EQ(s.wait_exit(), 128 + SIGTERM);
  expect_restored(s, {});
  const std::string import = file_bytes("gleanrol.out");
  const size_t k = count_lines(import);
  EXPECT_GE(k, 1u);
  std::string expected;
  for (size_t i = 0; i < k && i < a.import_lines.size(); ++i) expected += a.import_lines[i];
  EXPECT_EQ(import, expected) << "every line written so far is whole";
}

// A save that cannot reach the disk: a full device, or a file-size limit
// (SIGXFSZ is ignored, so the write fails with EFBIG instead of killing the
// editor with the terminal left as it was).
TEST_F(TerminalFaults, GleansetSaveThatCannotReachTheDisk) {
  struct Case {
    const char* name;
    bool full_device;  // the record reads as zeros; else a new node's defaults
    std::vector<std::string> command;
    const char* reason;
    // clang-format off
  } cases[] = {
      {"on a full device", true, {GLEANSET_PATH}, "GLEANSET.007: No space left on device"},
      {"under ulimit -f 0", false, {"/bin/sh", "-c", "ulimit -f 0; exec \"$0\"", GLEANSET_PATH},
       "GLEANSET.007: File too large"},
  };
  // clang-format on
  const auto fill_in_empty_record = [](TmuxSession& s) {
    // Six messages about its empty codes, then the form with every field empty.
    for (int i = 0; i < 6; ++i) {
      ASSERT_TRUE(s.wait_for_text("[ Error ]")) << s.text();
      s.send_keys({"Space"});
    }
    const char* values[15] = {"Board", "Glean", "Roller", "C:\\WC30", "N",    "",     "N", "",
                              "@78@",  "@09@",  "@0F@",   "@09@",     "@0B@", "@0C@", "O"};
    const size_t widths[15] = {24, 15, 25, 43, 1, 43, 1, 43, 4, 4, 4, 4, 4, 4, 1};
    ASSERT_TRUE(s.wait_for_text_gone("[ Error ]")) << s.text();
    for (int row = 0; row < 15; ++row) {
      if (*values[row]) s.send_text(values[row]);
      if (std::string_view(values[row]).size() < widths[row]) s.send_keys({"Tab"});
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.full_device) fs::create_symlink("/dev/full", "GLEANSET.007");
    TmuxSession s(c.command, options());
    ASSERT_TRUE(s.wait_for_text("What Node are you configuring?")) << s.text();
    s.send_text("7");
    s.send_keys({"Enter"});
    if (c.full_device)
      fill_in_empty_record(s);
    else
      ASSERT_TRUE(s.wait_for_text("YOUR BBS NAME")) << s.text();
    s.send_keys({"F10"});
    EXPECT_EQ(s.wait_exit(), 7) << s.text();
    expect_restored(s, {"Write failed, ret is 0", c.reason});
    EXPECT_EQ(s.text().find("Configuration Saved"), std::string::npos);
  }
}

// gleanrol under a file-size limit: every output fails once it reaches the
// limit, the run ends with 1 and the terminal is restored.
TEST_F(TerminalFaults, GleanrolUnderAFileSizeLimit) {
  // 30 transfers, a limit of 2 KiB: each output passes it, and the few lost
  // import lines' messages leave the marker on the pane.
  write_bytes("c/WC30/ACTIVITY.001", make_activity_log(1, 3, 10).log);
  TmuxSession s({"/bin/sh", "-c", "ulimit -f 4; exec \"$0\" 001 f", GLEANROL_PATH}, options());
  EXPECT_EQ(s.wait_exit(), 1) << s.text();
  expect_restored(
      s, {"fputs returned EOF", "gleanrol.out: File too large", "BULL99.BBS: File too large"});
  const std::string import = file_bytes("gleanrol.out");
  EXPECT_EQ(import.substr(import.size() - 2), "\r\n");
}

// A caller's name full of terminal controls, in a sign-on line the rules
// cannot read: the line is printed after the restore with each control as
// '?', so the terminal keeps its title, screen, cursor and mouse modes.
TEST_F(TerminalFaults, CallerControlsInTheFatalSignOnLineStayText) {
  const std::string name =
      "\x1b]2;PWNED\x07\x1b[?1049h\x1b[?25l\x1b[?1000h\x1b[?1hEvil\rFAKE\bX\x9b"
      "2J";
  write_bytes("c/WC30/ACTIVITY.001",
              "08:00 " + name + " from Tampa, FL [NORMAL] at 49333 bps on Node 1, 03-01-96\r\n");
  TmuxSession s({GLEANROL_PATH, "001", "f"}, options());
  EXPECT_EQ(s.wait_exit(), 1) << s.text();
  expect_restored(s, {"Could not figure out 08:00 "
                      "?]2;PWNED??[?1049h?[?25l?[?1000h?[?1hEvil?FAKE?X?2J from Tampa"});
}

}  // namespace
}  // namespace glean::faults
