// The processor's screens, every cell, at the moments they wait for a key.
#include "processor/screens.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/window/keys.h"
#include "common/window/ticks.h"
#include "tests/processor/processor_test_support.h"
#include "tests/support/screen_dump.h"

namespace glean {
namespace {

struct Rect {
  int row0, col0, row1, col1;
};

constexpr Rect kQuit{9, 26, 13, 55};

// Each check reports its first wrong cell only.
void expect_text(const Screen& s, int row, int col, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    const Cell want{static_cast<uint8_t>(text[i]), attr};
    if (s.at(row, col + i) == want) continue;
    ADD_FAILURE() << "row " << row << " col " << col + i << ": '" << s.text(row) << "' attr "
                  << int(s.at(row, col + i).attr) << ", expected '" << text << "' in " << int(attr);
    return;
  }
}

// The screen at the start prompt's pause.
const std::string kStartPromptScreen = golden_dump(R"(
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x80
|╔════════════════════════▌ Glean Roll Configuration ▐════════════════════════╗░░| 3Fx78 01x2
|║  B.B.S. Name ..................COPPERPOT BBS                               ║░░| 3Fx78 08x2
|║  SysOp First Name..............Glean                                       ║░░| 3Fx78 08x2
|║  SysOp Last Name...............Roller                                      ║░░| 3Fx78 08x2
|║  Activity Log Drive & Path.....C:\WC30                                     ║░░| 3Fx78 08x2
|║  Drive & Path to Bulletin......C:\WC30\DISP\BULL99.BBS                     ║░░| 3Fx78 08x2
|║  Drive & Path to Hello Screen..C:\WC30\DISP\HELLO9.BBS                     ║░░| 3Fx78 08x2
|║  Create Import File?...........                                            ║░░| 3Fx78 08x2
|║  Run Postcall or as an Event?..                                            ║░░| 3Fx78 08x2
|║  Create a Bulletin ?...........Y                                           ║░░| 3Fx78 08x2
|║  Create a Hello Screen ?.......Y                                           ║░░| 3Fx78 08x2
|║                                                                            ║░░| 3Fx78 08x2
|╚════════════════════════════════════════════════════════════════════════════╝░░| 3Fx78 08x2
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x2 08x78
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x80
|░░░░ Processing Activity Log using above Configuration for node 001          ░░░| 01x4 5Fx73 01x3
|░░░░               Press a key to continue, or wait 5 seconds                ░░░| 01x4 5Fx73 08x2 01x1
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x6 08x73 01x1
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x80
|                                                                                | 08x80
)");

// The screen at the final window's pause.
const std::string kFinalScreen = golden_dump(R"(
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x80
|░░░░░░░░░░░░┌──────────────────────────────────────────────────────┐░░░░░░░░░░░░| 01x12 3Fx56 01x12
|░░░░░░░░░░░░│                  Glean Roll! v.09b                   │░░░░░░░░░░░░| 01x12 3Fx56 08x2 01x10
|░░░░░░░░░░░░└──────────────────────────────────────────────────────┘░░░░░░░░░░░░| 01x12 3Fx56 08x2 01x10
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x14 08x56 01x10
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x80
|░░░░░░░░░░╔═══════════════════════════════════════════════════════════╗░░░░░░░░░| 01x10 3Fx61 01x9
|░░░░░░░░░░║John Smith Signed on                                       ║░░░░░░░░░| 01x10 3Fx61 08x2 01x7
|░░░░░░░░░░║        and DOWN leeeeched GAMES.ZIP                       ║░░░░░░░░░| 01x10 3Fx61 08x2 01x7
|░░░░░░░░░░║        and *<UP>* leeeeched MYUTIL.ZIP                    ║░░░░░░░░░| 01x10 3Fx61 08x2 01x7
|░░░░░░░░░░║                                                           ║░░░░░░░░░| 01x10 3Fx61 08x2 01x7
|░░░░░░░░░░║                                                           ║░░░░░░░░░| 01x10 3Fx61 08x2 01x7
|░░░░░░░░░░║                                                           ║░░░░░░░░░| 01x10 3Fx61 08x2 01x7
|░░░░░░░░░░║    Activity Log Processed!, Press any key to exit!        ║░░░░░░░░░| 01x10 3Fx4 5Fx50 3Fx7 08x2 01x7
|░░░░░░░░░░║     4 records processed                                   ║░░░░░░░░░| 01x10 3Fx4 5Fx50 08x2 3Fx5 08x2 01x7
|░░░░░░░░░░║                                                           ║░░░░░░░░░| 01x10 3Fx6 08x50 3Fx5 08x2 01x7
|░░░░░░░░░░║                                                           ║░░░░░░░░░| 01x10 3Fx61 08x2 01x7
|░░░░░░░░░░║                                                           ║░░░░░░░░░| 01x10 3Fx61 08x2 01x7
|░░░░░░░░░░║                                                           ║░░░░░░░░░| 01x10 3Fx61 08x2 01x7
|░░░░░░░░░░║                                                           ║░░░░░░░░░| 01x10 3Fx61 08x2 01x7
|░░░░░░░░░░╚═══════════════════════════════════════════════════════════╝░░░░░░░░░| 01x10 3Fx61 08x2 01x7
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x12 08x61 01x7
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 01x80
| [F1]=Help                                                         [Alt-X]=Quit | 5Fx1 4Fx9 5Fx57 4Fx12 5Fx1
)");

// The quit question over the summary (rows 9 to 14): single frame in bright
// white on brown, the default answer in yellow, the shadow.
const std::string kQuitRows = golden_dump(R"(
|║  Drive & Path to Hello S┌────────────────────────────┐                     ║░░| 3Fx26 6Fx30 3Fx22 08x2
|║  Create Import File?....│                            │                     ║░░| 3Fx26 6Fx30 08x2 3Fx20 08x2
|║  Run Postcall or as an E│ Quit demo, are you sure? Y │                     ║░░| 3Fx26 6Fx27 6Ex1 6Fx2 08x2 3Fx20 08x2
|║  Create a Bulletin ?....│                            │                     ║░░| 3Fx26 6Fx30 08x2 3Fx20 08x2
|║  Create a Hello Screen ?└────────────────────────────┘                     ║░░| 3Fx26 6Fx30 08x2 3Fx20 08x2
|║                                                                            ║░░| 3Fx28 08x30 3Fx20 08x2
)");

// A screen that is not blank, to see it come back.
Screen painted_screen() {
  Screen s;
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c)
      s.at(r, c) =
          Cell{static_cast<uint8_t>('a' + (r * 7 + c) % 26), static_cast<uint8_t>(0x07 + r % 3)};
  s.cursor = {17, 42, true};
  return s;
}

struct ScreensTest : ProcessorTest {
  ScriptedDisplay terminal{true};
  ScreensTest() { shown = &terminal; }
  void SetUp() override {
    ProcessorTest::SetUp();
    save_record();
    write_log(std::string("14:05 John Smith [NORMAL] at 14400 bps on Node 1, 03-15-96\r\n") +
              "14:06 * Read 12 messages\r\n" +
              "14:07 * File [GAMES.ZIP] downloaded via Zmodem (CPS = 1650)\r\n" +
              "14:09 * File [MYUTIL.ZIP] UPLOADED via Ymodem in 2:13\r\n");
    before = painted_screen();
  }
};

TEST_F(ScreensTest, StartPromptOverTheConfiguration) {
  ASSERT_EQ(run({"gleanrol", "001"}), 0);
  ASSERT_EQ(terminal.waits.size(), 3u) << "first pause, start prompt, final window";
  EXPECT_EQ(terminal.waits[0].cells(), before->cells()) << "nothing shown before the first pause";

  // The shaded background in blue; the configuration summary with its title,
  // its ten rows and its shadow; the start prompt below it, shadowed, no
  // shadow left of either window.
  EXPECT_EQ(screen_dump(terminal.waits[1]), kStartPromptScreen);
}

TEST_F(ScreensTest, FinalWindowOverTheProgress) {
  ASSERT_EQ(run({"gleanrol", "001"}), 0);
  ASSERT_EQ(terminal.waits.size(), 3u);
  // What the start prompt and the summary covered shows again; the status
  // line, the title, the progress window with the echo lines and the final
  // window with the count of records, each with its shadow.
  EXPECT_EQ(screen_dump(terminal.waits[2]), kFinalScreen);
}

TEST_F(ScreensTest, FinalWindowCountsRecords) {
  struct Case {
    const char* name;
    std::string log;
    const char* count;
    // clang-format off
  } cases[] = {
      {"an empty log", "", "  0 records processed"},
      {"a line of 1000 characters is three", std::string(1000, 'x') + "\r\n", "  3 records processed"},
      {"past 32767", std::string(40000, '\n') + "last", "  40001 records processed"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_log(c.log);
    ScriptedDisplay keys{true};
    shown = &keys;
    ASSERT_EQ(run({"gleanrol", "001"}), 0);
    ASSERT_EQ(keys.waits.size(), 3u);
    expect_text(keys.waits[2], 14, 14, c.count, 0x5F);
  }
}

TEST_F(ScreensTest, NormalEndPutsBackTheScreenFound) {
  for (const char* wait : {"", "f"}) {
    SCOPED_TRACE(wait);
    ASSERT_EQ(run({"gleanrol", "001", wait}), 0);
    EXPECT_EQ(final_screen.cells(), before->cells());
    EXPECT_EQ(final_screen.cursor, before->cursor);
  }
  EXPECT_EQ(console(), "") << "the start-up lines vanish with the restored screen";
}

TEST_F(ScreensTest, PausesRunOutTheirTicksOrEndWithAKey) {
  ASSERT_EQ(run({"gleanrol", "001", "x"}), 0);
  EXPECT_EQ(terminal.now_ms(), ticks_to_ms(51) + ticks_to_ms(91) + ticks_to_ms(51));

  ScriptedDisplay keyed{true};
  shown = &keyed;
  keyed.type_ahead('z');  // dropped by the first pause
  keyed.press('a', 1000);
  keyed.press('b', 2000);
  keyed.press('c', 10);
  ASSERT_EQ(run({"gleanrol", "001", "fast"}), 0);
  EXPECT_EQ(keyed.now_ms(), 3010);
  EXPECT_EQ(keyed.pending(), 0u);
}

TEST_F(ScreensTest, NoWaitModeShowsTheScreensWithoutPauses) {
  for (const char* f : {"f", "F"}) {
    ASSERT_EQ(run({"gleanrol", "001", f}), 0);
    EXPECT_TRUE(terminal.waits.empty());
    EXPECT_EQ(terminal.now_ms(), 0);
  }
  const std::string lines = import_file();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4) << "both runs processed the log";
}

// Alt-X under the start prompt, and how it is answered.
struct QuitCase {
  const char* name;
  std::vector<KeyCode> answer;
  bool quits;
};

// A quit before the run began leaves both display files as they were, in
// overlay mode and in add mode alike.
TEST_F(ScreensTest, QuitConfirmation) {
  // clang-format off
  const QuitCase cases[] = {
      {"Y", {'Y'}, true},         {"y", {'y'}, true},           {"Enter", {key::enter}, true},
      {"N", {'N'}, false},        {"n", {'n'}, false},          {"Esc", {key::esc}, false},
      {"other keys, then N", {'x', ' ', key::f10, 'N'}, false},
  };
  // clang-format on
  const std::string old_bulletin = "@07@@CLS@\r\nthe list of last night\r\n";
  const std::string old_hello = "@07@@CLS@\r\nhello from last night\r\n";
  for (const char* mode : {"O", "A"})
    for (const QuitCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + mode);
      set_field(record.add_overlay, mode);
      save_record();
      std::filesystem::remove(dir / "gleanrol.out");
      write_bytes(board + "/DISP/BULL99.BBS", old_bulletin);
      write_bytes(board + "/DISP/HELLO9.BBS", old_hello);
      ScriptedDisplay keys{true};
      shown = &keys;
      keys.press('a');         // ends the first pause
      keys.press(key::alt_x);  // during the start prompt
      for (KeyCode k : c.answer) keys.press(k);
      if (!c.quits) keys.press('b');  // the start prompt's pause goes on
      EXPECT_EQ(run({"gleanrol", "001"}), 0);
      ASSERT_GE(keys.waits.size(), 3u);
      const Screen& q = keys.waits[2];  // the question waits for its answer
      EXPECT_EQ(screen_dump(q, kQuit.row0, kQuit.row1 + 1), kQuitRows);
      EXPECT_EQ(q.cursor, (Cursor{11, 53, true})) << "on the Y";
      EXPECT_EQ(final_screen.cells(), before->cells());
      if (c.quits) {
        EXPECT_EQ(import_file(), "") << "no line was read";
        EXPECT_EQ(bulletin(), old_bulletin);
        EXPECT_EQ(hello(), old_hello);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(board + "/DISP"), {}), 2)
            << "no new file left beside them";
      } else {
        EXPECT_EQ(keys.pending(), 0u);
        EXPECT_NE(import_file(), "");
        const Screen& after = keys.waits[2 + c.answer.size()];
        EXPECT_NE(after.at(9, 26).ch, 0xDA) << "the question is gone while the pause goes on";
        EXPECT_FALSE(after.cursor.visible);
        EXPECT_EQ(bulletin().rfind(old_bulletin, 0) == 0, std::string(mode) == "A")
            << "appended to in add mode, replaced in overlay mode";
      }
    }
}

// Display files that did not exist are not made by a run left at the start
// prompt, in either mode.
TEST_F(ScreensTest, QuitAtTheStartPromptMakesNoDisplayFile) {
  for (const char* mode : {"O", "A"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    set_field(record.add_overlay, mode);
    save_record();
    ScriptedDisplay keys{true};
    shown = &keys;
    keys.press('a');         // ends the first pause
    keys.press(key::alt_x);  // during the start prompt
    keys.press('Y');
    EXPECT_EQ(run({"gleanrol", "001"}), 0);
    EXPECT_TRUE(std::filesystem::is_empty(board + "/DISP"));
  }
}

TEST_F(ScreensTest, AltXWhileTheQuestionIsUpDoesNothing) {
  ScriptedDisplay keys{true};
  shown = &keys;
  keys.press('a');
  keys.press(key::alt_x);
  keys.press(key::alt_x);  // a second question would change the screen
  keys.press('n');
  keys.press('b');
  EXPECT_EQ(run({"gleanrol", "001"}), 0);
  ASSERT_GE(keys.waits.size(), 4u);
  EXPECT_EQ(keys.waits[3].cells(), keys.waits[2].cells());
  EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(ScreensTest, HelpDuringAPauseThenTheWaitHasNoLimit) {
  ScriptedDisplay keys{true};
  shown = &keys;
  keys.press('a');      // first pause
  keys.press(key::f1);  // help during the start prompt
  keys.press(' ');      // dismisses the help window
  bool notice = false;
  keys.on_wait([&](const Screen& s) {
    for (int r = 0; r < kScreenRows; ++r)
      if (s.text(r).find("No help category defined.") != std::string::npos) notice = true;
  });
  // No key is left for the start prompt: a pause with its time limit would
  // run out; one without limit finds the script exhausted.
  EXPECT_THROW(run({"gleanrol", "001"}), ScriptExhausted);
  EXPECT_TRUE(notice);
}

TEST_F(ScreensTest, RunThatFailsKeepsItsMessagesForAfterTheScreen) {
  std::filesystem::remove(dir / "GLEANSET.001");
  EXPECT_EQ(run({"gleanrol", "001"}), 1);
  EXPECT_EQ(console(), "Unable to open GLEANSET.001\n") << "written once the terminal is back";
}

}  // namespace
}  // namespace glean
