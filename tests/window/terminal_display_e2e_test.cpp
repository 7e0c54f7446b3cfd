// The terminal display in a real terminal (tmux), through a small probe
// program (tests/window/term_probe.cpp) that shows every CP437 byte, a few
// attributes and the code of each key it reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "common/glyphs/glyphs.h"
#include "tests/support/screen_dump.h"
#include "tests/support/tmux_session.h"

namespace glean::e2e {
namespace {

// The probe's glyph rows: 64 CP437 bytes from `first`, as the terminal shows them.
std::string glyph_row(int first) {
  std::string s;
  for (int b = first; b < first + 64; ++b)
    s += utf8_encode(cp437_to_unicode(static_cast<uint8_t>(b)));
  return s;
}

int probe_status(const TmuxSession& s) {
  int status = -1;
  std::ifstream(s.dir() + "/probe.status") >> status;
  return status;
}

class TerminalDisplayE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available())
      FAIL() << "tmux is not installed: the end-to-end tests drive the programs in it";
  }
};

TEST_F(TerminalDisplayE2E, ShowsEveryByteAsItsGlyphAndRestoresThePane) {
  TmuxSession s({TERM_PROBE_PATH});
  ASSERT_TRUE(s.wait_for_text("READY")) << s.text();
  const auto rows = s.rows();
  EXPECT_EQ(rows[0], "TERM PROBE");
  for (int r = 0; r < 4; ++r)
    EXPECT_NE(rows[1 + r].find(glyph_row(r * 64).substr(r == 0 ? 1 : 0)), std::string::npos)
        << "glyph row " << r << ": " << rows[1 + r];
  EXPECT_EQ(rows[24].substr(0, 11), "status line");
  EXPECT_EQ(rows[24].back(), '#');  // the bottom-right cell is drawn too
  s.send_keys({"q"});
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_TRUE(s.wait_for_text_gone("TERM PROBE")) << s.text();
  EXPECT_EQ(s.rows()[0], "glean-e2e-shell") << "the normal screen comes back";
}

struct ColourCase {
  const char* term;
  const char* bright_white_on_blue;  // row 0
  const char* shadow;                // "SHADOW" in 0x08
  const char* black_on_grey;         // "REVERSE" in 0x70
  bool hidden_shown;                 // "HIDDEN" in 0x00 is in the pane's text
};

TEST_F(TerminalDisplayE2E, AttributesOnEachKindOfTerminal) {
  // clang-format off
  const ColourCase cases[] = {
      {"tmux-256color", "\033[97m\033[44mTERM PROBE", "\033[90mSHADOW", "\033[30m\033[47mREVERSE", true},
      {"screen", "\033[1m\033[37m\033[44mTERM PROBE", "\033[1m\033[30mSHADOW", "\033[30m\033[47mREVERSE",
       true},
      // No colours: reverse and bold; the shadow plain where there is no dim;
      // black on black as blanks.
      {"vt100", "\033[1;7mTERM PROBE", "     SHADOW", "\033[7mREVERSE", false},
  };
  // clang-format on
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.term);
    TmuxSession s({TERM_PROBE_PATH}, {.term = c.term});
    ASSERT_TRUE(s.wait_for_text("READY")) << s.text();
    const std::string text = s.text_with_attributes();
    EXPECT_NE(text.find(c.bright_white_on_blue), std::string::npos) << text;
    EXPECT_NE(text.find(c.shadow), std::string::npos) << text;
    EXPECT_NE(text.find(c.black_on_grey), std::string::npos) << text;
    EXPECT_EQ(text.find("HIDDEN") != std::string::npos, c.hidden_shown) << text;
    s.send_keys({"q"});
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

TEST_F(TerminalDisplayE2E, WithoutUtf8BoxesComeFromTheLineDrawingSet) {
  TmuxSession s({TERM_PROBE_PATH}, {.lang = "C"});
  ASSERT_TRUE(s.wait_for_text("READY")) << s.text();
  const auto rows = s.rows();
  EXPECT_NE(rows[1].find("glyphs   ???"), std::string::npos) << rows[1];
  EXPECT_NE(rows[3].find("CueaaaaceeeiiiAAE"), std::string::npos) << rows[3];
  // 0xC0-0xDF between shift-out and shift-in: the line-drawing set, double
  // lines drawn single, blocks as the solid block.
  const std::string text = s.text_with_attributes();
  EXPECT_NE(text.find("\x0emvwtqnttmlvwtqnvvwwmmllnnjl00000\x0f"), std::string::npos) << text;
  s.send_keys({"q"});
  EXPECT_EQ(s.wait_exit(), 0);
}

struct KeyCase {
  std::vector<std::string> keys;  // tmux key names
  const char* code;
};

// Key names as tmux sends them; TERM=xterm inside tmux also sends sequences its
// terminfo entry lacks (Home as ESC [ 1 ~), which the decoder knows.
TEST_F(TerminalDisplayE2E, KeysArriveAsPcKeyCodes) {
  // clang-format off
  const KeyCase cases[] = {
      {{"F1"}, "3B00"},    {{"F5"}, "3F00"},     {{"F10"}, "4400"},   {{"M-x"}, "2D00"},
      {{"Home"}, "4700"},  {{"End"}, "4F00"},    {{"PPage"}, "4900"}, {{"NPage"}, "5100"},
      {{"IC"}, "5200"},    {{"DC"}, "5300"},     {{"Up"}, "4800"},    {{"Left"}, "4B00"},
      {{"BTab"}, "0F00"},  {{"Tab"}, "0F09"},    {{"BSpace"}, "0E08"}, {{"Enter"}, "1C0D"},
      {{"C-j"}, "1C0A"},   {{"C-c"}, "2E03"},    {{"y"}, "1579"},     {{"Y"}, "1559"},
      {{"Escape"}, "011B"}, {{"Space"}, "3920"}, {{"M-X"}, "2D00"},   {{"7"}, "0837"},
  };
  // clang-format on
  for (const char* term : {"tmux-256color", "screen", "xterm"}) {
    SCOPED_TRACE(term);
    TmuxSession s({TERM_PROBE_PATH}, {.term = term});
    ASSERT_TRUE(s.wait_for_text("READY")) << s.text();
    std::string last;
    for (const KeyCase& k : cases) {
      if (last == k.code) {  // a key between two with the same code
        s.send_keys({"n"});
        ASSERT_TRUE(s.wait_for_text("KEY 316E"));
      }
      s.send_keys(k.keys);
      EXPECT_TRUE(s.wait_for_text(std::string("KEY ") + k.code, 3000))
          << k.keys[0] << " showed: " << s.rows()[12];
      last = k.code;
    }
    s.send_keys({"q"});
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

TEST_F(TerminalDisplayE2E, AltLetterIsNotSplitAndEscEscIsOneEsc) {
  TmuxSession s({TERM_PROBE_PATH});
  ASSERT_TRUE(s.wait_for_text("READY"));
  // ESC ESC then a letter: one Esc, then the letter itself.
  s.send_keys({"Escape", "Escape"});
  ASSERT_TRUE(s.wait_for_text("KEY 011B"));
  s.send_keys({"y"});
  ASSERT_TRUE(s.wait_for_text("KEY 1579"));
  s.send_keys({"Escape"});
  ASSERT_TRUE(s.wait_for_text("KEY 011B"));
  s.send_keys({"q"});
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(TerminalDisplayE2E, ResizeRepaintsAndASmallTerminalSaysWhatItNeeds) {
  TmuxSession s({TERM_PROBE_PATH});
  ASSERT_TRUE(s.wait_for_text("READY"));
  s.resize(60, 20);
  ASSERT_TRUE(s.wait_for_text("needs 80x25; the terminal is 60x20")) << s.text();
  auto rows = s.rows();
  EXPECT_EQ(rows[0], "TERM PROBE");
  EXPECT_EQ(rows[10], "READY");
  s.resize(80, 25);
  ASSERT_TRUE(s.wait_for_text_gone("needs 80x25")) << s.text();
  rows = s.rows();
  EXPECT_EQ(rows[24].substr(0, 11), "status line");
  EXPECT_EQ(rows[19], "") << "the notice row is repainted";
  // Wider and taller: the screen stays at the top left.
  s.resize(100, 30);
  s.send_keys({"y"});
  ASSERT_TRUE(s.wait_for_text("KEY 1579"));
  rows = s.rows();
  EXPECT_EQ(rows[0], "TERM PROBE");
  EXPECT_EQ(rows[24].substr(0, 11), "status line");
  EXPECT_EQ(rows[25], "");
  s.send_keys({"q"});
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(TerminalDisplayE2E, StartingInASmallTerminal) {
  TmuxSession s({TERM_PROBE_PATH}, {.cols = 70, .rows = 24});
  ASSERT_TRUE(s.wait_for_text("needs 80x25; the terminal is 70x24")) << s.text();
  EXPECT_EQ(s.rows()[0], "TERM PROBE");
  s.send_keys({"q"});
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(TerminalDisplayE2E, ClosingTheTerminalEndsTheProgram) {
  TmuxSession s({TERM_PROBE_PATH});
  ASSERT_TRUE(s.wait_for_text("READY"));
  s.hang_up();
  for (int i = 0; i < 250 && probe_status(s) < 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(probe_status(s), 129);
}

TEST_F(TerminalDisplayE2E, ACrashStillRestoresTheTerminal) {
  TmuxSession s({TERM_PROBE_PATH});
  ASSERT_TRUE(s.wait_for_text("READY"));
  s.send_keys({"c"});
  EXPECT_EQ(s.wait_exit(), 128 + 6);  // SIGABRT, raised again after the restore
  EXPECT_TRUE(s.wait_for_text_gone("TERM PROBE")) << s.text();
  EXPECT_EQ(s.rows()[0], "glean-e2e-shell");
}

TEST_F(TerminalDisplayE2E, AnUncaughtExceptionStillRestoresTheTerminal) {
  TmuxSession s({TERM_PROBE_PATH});
  ASSERT_TRUE(s.wait_for_text("READY"));
  s.send_keys({"t"});
  EXPECT_EQ(s.wait_exit(), 128 + 6);
  EXPECT_TRUE(s.wait_for_text_gone("TERM PROBE")) << s.text();
  EXPECT_EQ(s.rows()[0], "glean-e2e-shell");
  // The runtime's own message lands on the normal screen, after the restore.
  EXPECT_NE(s.text().find("probe: uncaught"), std::string::npos) << s.text();
}

// X10 mouse reports as the terminal sends them: ESC [ M, button + 32,
// column + 33, row + 33.
std::string mouse_press(int button, int col, int row) {
  return std::string("\033[M") + static_cast<char>(32 + button) + static_cast<char>(33 + col) +
         static_cast<char>(33 + row);
}

TEST_F(TerminalDisplayE2E, MouseButtonsStandForEnterAndEsc) {
  TmuxSession s({TERM_PROBE_PATH}, {.cols = 100, .rows = 30});
  ASSERT_TRUE(s.wait_for_text("READY"));
  s.send_text(mouse_press(0, 10, 5));
  EXPECT_TRUE(s.wait_for_text("KEY 1C0D")) << s.rows()[12];
  s.send_text(mouse_press(3, 10, 5));  // the release: no key
  s.send_text(mouse_press(2, 79, 24));
  EXPECT_TRUE(s.wait_for_text("KEY 011B")) << s.rows()[12];
  // Outside the 80x25 screen: nothing.
  s.send_text(mouse_press(0, 85, 5));
  s.send_text(mouse_press(0, 10, 27));
  s.send_keys({"y"});
  EXPECT_TRUE(s.wait_for_text("KEY 1579")) << s.rows()[12];
  EXPECT_EQ(s.rows()[13], "KEYS 3");
  s.send_keys({"q"});
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(TerminalDisplayE2E, NoAlternateScreenOnTheLinuxConsoleClearsOnExit) {
  TmuxSession s({TERM_PROBE_PATH}, {.term = "linux"});
  ASSERT_TRUE(s.wait_for_text("READY"));
  s.send_keys({"q"});
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_TRUE(s.wait_for_text_gone("TERM PROBE")) << s.text();
}

TEST_F(TerminalDisplayE2E, StreamingOutputEndsWithTheLastState) {
  TmuxSession s({TERM_PROBE_PATH, "stream", "200000"});
  ASSERT_TRUE(s.wait_for_text("DONE", 30000)) << s.text();
  EXPECT_EQ(s.rows()[10], "COUNT 200000");
  s.send_keys({"y"});
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
}  // namespace glean::e2e
