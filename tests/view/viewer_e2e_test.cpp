// gleanview in a real 80x25 terminal (tmux): pages and keys, the last row,
// colours and ice colours reaching the terminal, a hostile file whose escape
// and C1 bytes stay glyphs, and the pane restored on the way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/tmux_session.h"

namespace glean::e2e {
namespace {

// Each test starts a shell in a tmux session, which writes its display files and then becomes
// gleanview through exec, so the exit status seen is the viewer's own. The viewer draws in its own
// time, so a test waits for a text before it reads rows or sends the next key. pages_file builds
// the numbered pages these tests turn through; it puts the pair of clear codes only between pages,
// so the viewer counts exactly as many as were asked for.
std::string pages_file(const std::string& name, int pages) {
  std::string text = "@07@@CLS@\r\n";
  for (int p = 1; p <= pages; ++p) {
    text += "@1F@" + name + " page " + std::to_string(p) + "@07@\r\n";
    if (p < pages) text += "@07@@CLS@\r\n@07@@CLS@\r\n";
  }
  return text;
}

// The wait comes first because the pane changes some time after the key; the row is compared only
// once the page's text is gone. The marker in the first row then shows that the earlier screen is
// back.
void expect_restored(TmuxSession& s, const std::string& gone) {
  EXPECT_TRUE(s.wait_for_text_gone(gone)) << s.text();
  EXPECT_EQ(s.rows()[0], s.options().marker) << s.text();
}

class ViewerE2E : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a machine without tmux gets this
  // one message.
  void SetUp() override { ASSERT_TRUE(TmuxSession::available()) << "these tests need tmux"; }
};

TEST_F(ViewerE2E, KeysTurnPagesAndFilesAndTheLastRowSaysWhere) {
  TmuxSession s({"sh", "-c",
                 "printf '%s' \"$0\" > BULL.BBS; printf '%s' \"$1\" > HELLO.BBS; exec \"$2\" "
                 "BULL.BBS HELLO.BBS",
                 pages_file("bull", 3), pages_file("hello", 2), GLEANVIEW_PATH});
  ASSERT_TRUE(s.wait_for_text("bull page 1")) << s.text();
  ASSERT_TRUE(s.wait_for_text("BULL.BBS  page 1 of 3  (file 1 of 2)")) << s.text();
  EXPECT_TRUE(s.rows()[24].ends_with("PgDn PgUp Home End ↑↓ s n p Esc")) << s.text();
  struct Step {
    const char* key;
    const char* shows;
  };
  const Step steps[] = {
      {"PageDown", "bull page 2"},
      {"Space", "bull page 3"},
      {"PageUp", "bull page 2"},
      {"Home", "bull page 1"},
      {"End", "bull page 3"},
      {"Enter", "hello page 1"},
      {"n", "hello page 1"},
      {"p", "bull page 1"},
      {"n", "HELLO.BBS  page 1 of 2  (file 2 of 2)"},
      {"PageDown", "hello page 2"},
      {"PageUp", "hello page 1"},
      {"PageUp", "bull page 3"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    s.send_keys({step.key});
    ASSERT_TRUE(s.wait_for_text(step.shows)) << s.text();
  }
  s.send_keys({"q"});
  EXPECT_EQ(s.wait_exit(), 0);
  expect_restored(s, "bull page");
}

TEST_F(ViewerE2E, ColoursAndIceColoursReachTheTerminal) {
  const std::string file = "@1F@white on blue@07@ @9E@blinking@07@\r\n";
  {
    // The inner block ends this session before the one with --ice starts.
    TmuxSession s(
        {"sh", "-c", "printf '%s' \"$0\" > C.BBS; exec \"$1\" C.BBS", file, GLEANVIEW_PATH});
    ASSERT_TRUE(s.wait_for_text("white on blue")) << s.text();
    const std::string text = s.text_with_attributes();
    EXPECT_NE(text.find("\033[97m\033[44mwhite on blue"), std::string::npos) << text;
    // 0x9E without ice: blinking (5), bright yellow (93) on blue (44). With --ice the blinking
    // goes and the background becomes bright blue (104).
    EXPECT_NE(text.find("\033[5m\033[93m\033[44mblinking"), std::string::npos) << text;
    s.send_keys({"Escape"});
    EXPECT_EQ(s.wait_exit(), 0);
  }
  TmuxSession s(
      {"sh", "-c", "printf '%s' \"$0\" > C.BBS; exec \"$1\" --ice C.BBS", file, GLEANVIEW_PATH});
  ASSERT_TRUE(s.wait_for_text("blinking")) << s.text();
  const std::string text = s.text_with_attributes();
  EXPECT_NE(text.find("\033[93m\033[104mblinking"), std::string::npos) << text;
  s.send_keys({"Escape"});
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(ViewerE2E, AHostileFileIsShownAsGlyphsAndControlsNothing) {
  // Clear screen, a window title, leave the alternate screen, hide the cursor,
  // reset the terminal, C1 CSI and OSC bytes, a bell: all of it as glyphs.
  const std::string hostile =
      "@0F@A\x1b[2JB\x1b]0;pwned\x07"
      "C\x1b[?1049lD\x1b[?25lE\x1b"
      "cF\x9b"
      "31mG\x9d"
      "0;x\x9cH\r\n"
      "second row\r\n";
  TmuxSession s(
      {"sh", "-c", "printf '%s' \"$0\" > H.BBS; exec \"$1\" H.BBS", hostile, GLEANVIEW_PATH});
  // The second row is drawn below the hostile one, so waiting for it makes it likely that the
  // first is complete.
  ASSERT_TRUE(s.wait_for_text("second row")) << s.text();
  const std::vector<std::string> rows = s.rows();
  // Control bytes show as their CP437 glyphs: ESC as ←, 07 as •, 9B as ¢, 9D as ¥ and 9C as £. All
  // letters from A to H stay in one row, so no sequence moved the cursor or cleared anything.
  EXPECT_EQ(rows[0], "A←[2JB←]0;pwned•C←[?1049lD←[?25lE←cF¢31mG¥0;x£H") << s.text();
  EXPECT_EQ(rows[1], "second row") << s.text();
  EXPECT_NE(rows[24].find("H.BBS  page 1 of 1"), std::string::npos) << s.text();
  s.send_keys({"Escape"});
  EXPECT_EQ(s.wait_exit(), 0);
  expect_restored(s, "second row");
}

TEST_F(ViewerE2E, CtrlCEndsTheViewerLikeSigintAndRestoresThePane) {
  TmuxSession s({"sh", "-c", "printf '%s' \"$0\" > B.BBS; exec \"$1\" B.BBS", pages_file("b", 2),
                 GLEANVIEW_PATH});
  ASSERT_TRUE(s.wait_for_text("b page 1")) << s.text();
  s.send_keys({"C-c"});
  // 128 plus the signal number is how a shell reports a process ended by a signal; SIGINT is 2.
  EXPECT_EQ(s.wait_exit(), 128 + 2);
  expect_restored(s, "b page 1");
}

TEST_F(ViewerE2E, ClosingTheTerminalEndsTheViewer) {
  TmuxSession s({"sh", "-c", "printf '%s' \"$0\" > B.BBS; exec \"$1\" B.BBS", pages_file("b", 2),
                 GLEANVIEW_PATH});
  ASSERT_TRUE(s.wait_for_text("b page 1")) << s.text();
  s.hang_up();
  // SIGHUP is signal 1, sent when a terminal goes away. Only the status is checked, as no pane is
  // left to restore.
  EXPECT_EQ(s.wait_exit(), 128 + 1);
}

// End on a big file of NULs (as a crash leaves one) counts its pages between
// looks at the keyboard: Ctrl-C right after it ends the viewer at once.
TEST_F(ViewerE2E, CtrlCRightAfterEndOnAHugeFileEndsTheViewer) {
  TmuxSession s({"sh", "-c", "truncate -s 256M Z.BBS && exec \"$0\" Z.BBS", GLEANVIEW_PATH});
  ASSERT_TRUE(s.wait_for_text("Z.BBS  page 1 of")) << s.text();
  s.send_keys({"End"});
  s.send_keys({"C-c"});
  EXPECT_EQ(s.wait_exit(), 128 + 2);
}

// The program the pane's shell runs (a child of `shell`) once it waits in
// openat(), as /proc tells its system call; 0 when it does not within ten
// seconds.
pid_t waiting_in_open(const std::string& shell) {
  const std::string openat = std::to_string(SYS_openat) + " ";
  for (int i = 0; i < 1000; ++i) {
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    for (pid_t child; children >> child;) {
      std::ifstream syscall("/proc/" + std::to_string(child) + "/syscall");
      std::string now;
      std::getline(syscall, now);
      if (now.starts_with(openat)) return child;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// A display file that is a FIFO nobody writes holds the viewer in opening
// it; a signal there ends the viewer as at any other moment (not as a file
// that failed to open).
TEST_F(ViewerE2E, ASignalWhileAFifoIsOpenedEndsTheViewerAsASignal) {
  TmuxSession s({"sh", "-c", "mkfifo F.BBS && exec \"$0\" F.BBS", GLEANVIEW_PATH});
  const pid_t viewer = waiting_in_open(s.pane_format("#{pane_pid}"));
  ASSERT_NE(viewer, 0) << s.text();
  ASSERT_EQ(kill(viewer, SIGTERM), 0);
  EXPECT_EQ(s.wait_exit(), 128 + SIGTERM);
  EXPECT_EQ(s.text().find("F.BBS"), std::string::npos) << s.text();
}

std::string rows_file() {
  std::string text;
  for (int r = 1; r <= 25; ++r) text += "row " + std::to_string(r) + (r < 25 ? "\r\n" : "");
  return text;
}

// On a terminal of 24 rows the page shows in its 24 rows (the status row in
// the last, no notice that 80x25 is needed), the arrow keys scroll it by a
// row, s hides the status row; a terminal made shorter is laid out again.
TEST_F(ViewerE2E, AShortTerminalShowsTheRowsItHasAndScrolls) {
  TmuxSession s(
      {"sh", "-c", "printf '%s' \"$0\" > R.BBS; exec \"$1\" R.BBS", rows_file(), GLEANVIEW_PATH},
      {.rows = 24});
  ASSERT_TRUE(s.wait_for_text("R.BBS  page 1 of 1")) << s.text();
  EXPECT_EQ(s.rows()[22], "row 23") << s.text();
  EXPECT_NE(s.rows()[23].find("R.BBS  page 1 of 1"), std::string::npos) << s.text();
  EXPECT_EQ(s.text().find("80x25"), std::string::npos) << s.text();
  struct Step {
    const char* key;
    int row;
    const char* shows;
  };
  const Step steps[] = {
      {"Down", 0, "row 2"}, {"Down", 22, "row 25"}, {"s", 23, "row 25"},
      {"Up", 0, "row 1"},   {"s", 22, "row 23"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    s.send_keys({step.key});
    for (int tries = 0; tries < 200 && s.rows()[step.row] != step.shows; ++tries) usleep(10000);
    EXPECT_EQ(s.rows()[step.row], step.shows) << s.text();
  }
  s.send_keys({"q"});
  EXPECT_EQ(s.wait_exit(), 0);

  TmuxSession grown(
      {"sh", "-c", "printf '%s' \"$0\" > R.BBS; exec \"$1\" R.BBS", rows_file(), GLEANVIEW_PATH});
  ASSERT_TRUE(grown.wait_for_text("R.BBS  page 1 of 1")) << grown.text();
  grown.resize(80, 24);
  for (int tries = 0; tries < 200 && grown.rows().size() > 23 &&
                      grown.rows()[23].find("R.BBS") == std::string::npos;
       ++tries)
    usleep(10000);
  EXPECT_NE(grown.rows()[23].find("R.BBS  page 1 of 1"), std::string::npos) << grown.text();
  grown.send_keys({"q"});
  EXPECT_EQ(grown.wait_exit(), 0);
}

// With TERM unset, dumb or one terminfo does not know, the message names TERM
// and what it is set to.
TEST_F(ViewerE2E, ATermThatCannotShowTheScreenIsNamed) {
  struct Case {
    const char* set;
    const char* said;
  };
  const Case cases[] = {
      {"unset TERM", "gleanview: TERM is not set, so the screen cannot be drawn"},
      {"export TERM=dumb", "gleanview: TERM=dumb: a terminal without a screen to draw on"},
      {"export TERM=glean-no-such-term",
       "gleanview: TERM=glean-no-such-term: no description of this terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    TmuxSession s(
        {"sh", "-c",
         std::string(c.set) + "; echo x > B.BBS; \"$0\" B.BBS; echo \"status $?\"; sleep 30",
         GLEANVIEW_PATH});
    ASSERT_TRUE(s.wait_for_text("status 1")) << s.text();
    EXPECT_NE(s.text().find(c.said), std::string::npos) << s.text();
  }
}

}  // namespace
}  // namespace glean::e2e
