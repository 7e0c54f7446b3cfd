// The processor's screens, cell by cell, at the moments they wait for a key.
#include "processor/screens.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/window/keys.h"
#include "common/window/ticks.h"
#include "tests/processor_test_support.h"

namespace glean {
namespace {

// Both corners are inclusive: kFinal covers rows 13 and 14 and the 50 columns from 14 to 63.
struct Rect {
  int row0, col0, row1, col1;
};

// The rectangle of a framed window includes its border, so the summary's text starts at row 4,
// column 1. kStartPrompt and kFinal have no frame, and their text starts in the corner cell.
constexpr Rect kSummary{3, 0, 15, 77};
constexpr Rect kStartPrompt{19, 4, 20, 76};
constexpr Rect kTitle{1, 12, 3, 67};
constexpr Rect kProgress{6, 10, 20, 70};
constexpr Rect kFinal{13, 14, 14, 63};
constexpr Rect kQuit{9, 26, 13, 55};

struct Frame {
  uint8_t tl, h, tr, v, bl, br;
};
constexpr Frame kDouble{0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};
constexpr Frame kSingle{0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};

// Each check reports its first wrong cell only.
void expect_text(const Screen& s, int row, int col, std::string_view text, uint8_t attr) {
  // The cast to unsigned matters for codes above 0x7F, such as the 0xDD in the summary's title,
  // which are negative where char is signed.
  for (size_t i = 0; i < text.size(); ++i) {
    const Cell want{static_cast<uint8_t>(text[i]), attr};
    if (s.at(row, col + i) == want) continue;
    ADD_FAILURE() << "row " << row << " col " << col + i << ": '" << s.text(row) << "' attr "
                  << int(s.at(row, col + i).attr) << ", expected '" << text << "' in " << int(attr);
    return;
  }
}

// Every cell of the rectangle: `ch` in `attr`.
void expect_fill(const Screen& s, const Rect& r, uint8_t ch, uint8_t attr) {
  for (int row = r.row0; row <= r.row1; ++row)
    for (int col = r.col0; col <= r.col1; ++col) {
      if (s.at(row, col) == Cell{ch, attr}) continue;
      ADD_FAILURE() << "row " << row << " col " << col << ": char " << int(s.at(row, col).ch)
                    << " attr " << int(s.at(row, col).attr) << ", expected " << int(ch) << " in "
                    << int(attr);
      return;
    }
}

// The top edge between the corners is not compared, because a title can stand in it: the summary's
// starts at column 25 of row 3.
void expect_frame(const Screen& s, const Rect& r, const Frame& f, uint8_t attr) {
  EXPECT_EQ(s.at(r.row0, r.col0), (Cell{f.tl, attr}));
  EXPECT_EQ(s.at(r.row0, r.col1), (Cell{f.tr, attr}));
  EXPECT_EQ(s.at(r.row1, r.col0), (Cell{f.bl, attr}));
  EXPECT_EQ(s.at(r.row1, r.col1), (Cell{f.br, attr}));
  for (int col = r.col0 + 1; col < r.col1; ++col) EXPECT_EQ(s.at(r.row1, col), (Cell{f.h, attr}));
  for (int row = r.row0 + 1; row < r.row1; ++row) {
    EXPECT_EQ(s.at(row, r.col0), (Cell{f.v, attr}));
    EXPECT_EQ(s.at(row, r.col1), (Cell{f.v, attr}));
  }
}

// The shadow: 0x08 on the row below and the two columns to the right.
void expect_shadow(const Screen& s, const Rect& r) {
  // The shadow starts one row below the window's top and two columns right of its left edge. For
  // kTitle that is columns 68 and 69 on rows 2 to 4, then row 4 from column 14 to 69.
  for (int row = r.row0 + 1; row <= r.row1 + 1; ++row)
    for (int col = r.col1 + 1; col <= r.col1 + 2; ++col)
      if (Screen::contains(row, col)) {
        // The attribute alone is compared, since the character under a shadow depends on what lies
        // there.
        EXPECT_EQ(s.at(row, col).attr, 0x08) << row << "," << col;
      }
  for (int col = r.col0 + 2; col <= r.col1 + 2; ++col)
    if (Screen::contains(r.row1 + 1, col)) {
      EXPECT_EQ(s.at(r.row1 + 1, col).attr, 0x08) << col;
    }
}

// A screen that is not blank, to see it come back.
Screen painted_screen() {
  // The letter changes by one from column to column and by seven from row to row, so a screen put
  // back one cell off would not match.
  Screen s;
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c)
      s.at(r, c) = Cell{static_cast<uint8_t>('a' + (r * 7 + c) % 26), static_cast<uint8_t>(0x07 + r % 3)};
  // A visible cursor away from the corner shows whether its position is restored along with the
  // cells.
  s.cursor = {17, 42, true};
  return s;
}

// Runs the processor against a scripted terminal that keeps the screen of each wait for a key in
// `waits`. SetUp saves the record, writes the log and sets the screen found at the start. Tests
// that script their own keys point `shown` at another display before they call run().
struct ScreensTest : ProcessorTest {
  ScriptedDisplay terminal{true};
  ScreensTest() { shown = &terminal; }
  void SetUp() override {
    ProcessorTest::SetUp();
    save_record();
    // Four records, of which three give an echo line: the message count gives none. The two file
    // transfers each give a line in the import file.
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

  const Screen& s = terminal.waits[1];
  // The background: blue shade, rows 0-23, where no window covers it.
  expect_fill(s, {0, 0, 2, 79}, 0xB0, 0x01);
  // Rows 17 and 18 lie between the summary's shadow on row 16 and the start prompt on row 19.
  expect_fill(s, {17, 0, 18, 79}, 0xB0, 0x01);
  expect_fill(s, {23, 0, 23, 79}, 0xB0, 0x01);
  // The summary with its title and ten rows.
  expect_frame(s, kSummary, kDouble, 0x3F);
  expect_text(s, 3, 25, "\xDD Glean Roll Configuration \xDE", 0x3F);
  expect_shadow(s, kSummary);
  const char* labels[] = {"B.B.S. Name ..................", "SysOp First Name..............",
                          "SysOp Last Name...............", "Activity Log Drive & Path.....",
                          "Drive & Path to Bulletin......", "Drive & Path to Hello Screen..",
                          "Create Import File?...........", "Run Postcall or as an Event?..",
                          "Create a Bulletin ?...........", "Create a Hello Screen ?......."};
  // The paths are padded to 43 characters (7 + 36, or 23 + 20). From column 33 they end at 75,
  // which leaves one blank cell before the frame at 77.
  const std::string values[] = {"COPPERPOT BBS" + std::string(11, ' '),
                                "Glean",
                                "Roller",
                                "C:\\WC30" + std::string(36, ' '),
                                "C:\\WC30\\DISP\\BULL99.BBS" + std::string(20, ' '),
                                "C:\\WC30\\DISP\\HELLO9.BBS" + std::string(20, ' '),
                                "",
                                "",
                                "Y",
                                "Y"};
  for (int row = 0; row < 10; ++row) {
    SCOPED_TRACE(row);
    expect_text(s, 4 + row, 1, "  ", 0x3F);
    expect_text(s, 4 + row, 3, labels[row], 0x3F);
    expect_text(s, 4 + row, 33, values[row], 0x3F);
    // The rest of the row is blank (the SysOp names without their blanks).
    expect_fill(s, {4 + row, 33 + static_cast<int>(values[row].size()), 4 + row, 76}, ' ', 0x3F);
  }
  expect_fill(s, {14, 1, 14, 76}, ' ', 0x3F);
  // The start prompt.
  expect_text(s, 19, 4, " Processing Activity Log using above Configuration for node 001", 0x5F);
  expect_fill(s, {19, 68, 19, 76}, ' ', 0x5F);
  expect_text(s, 20, 4, std::string(15, ' ') + "Press a key to continue, or wait 5 seconds", 0x5F);
  expect_shadow(s, kStartPrompt);
  // The prompt starts at column 4, so its shadow starts at 6 and column 5 keeps the background.
  EXPECT_EQ(s.at(21, 5), (Cell{0xB0, 0x01})) << "no shadow left of the window";
}

TEST_F(ScreensTest, FinalWindowOverTheProgress) {
  ASSERT_EQ(run({"gleanrol", "001"}), 0);
  ASSERT_EQ(terminal.waits.size(), 3u);
  const Screen& s = terminal.waits[2];
  // What the start prompt and the summary covered shows again.
  expect_fill(s, {21, 0, 21, 11}, 0xB0, 0x01);
  // Row 21 is checked on both sides of the progress window's shadow, which takes columns 12 to 72.
  expect_fill(s, {21, 73, 21, 79}, 0xB0, 0x01);
  expect_fill(s, {22, 0, 23, 79}, 0xB0, 0x01);
  // The status line.
  expect_text(s, 24, 0, " ", 0x5F);
  // The pieces cover the whole row: column 0, the key at 1 to 9, blanks to 66, the other key at 67
  // to 78, and column 79.
  expect_text(s, 24, 1, "[F1]=Help", 0x4F);
  expect_fill(s, {24, 10, 24, 66}, ' ', 0x5F);
  expect_text(s, 24, 67, "[Alt-X]=Quit", 0x4F);
  expect_text(s, 24, 79, " ", 0x5F);
  // The title.
  expect_frame(s, kTitle, kSingle, 0x3F);
  // Blanks fill the inner width: 18 + 17 + 19 = 54, columns 13 to 66.
  expect_text(s, 2, 13, std::string(18, ' ') + "Glean Roll! v.09b" + std::string(19, ' '), 0x3F);
  expect_shadow(s, kTitle);
  // The progress window with the echo lines.
  expect_frame(s, kProgress, kDouble, 0x3F);
  expect_shadow(s, kProgress);
  expect_text(s, 7, 11, "John Smith Signed on", 0x3F);
  expect_text(s, 8, 11, std::string(8, ' ') + "and DOWN leeeeched GAMES.ZIP", 0x3F);
  expect_text(s, 9, 11, std::string(8, ' ') + "and *<UP>* leeeeched MYUTIL.ZIP", 0x3F);
  // The check stops at row 12 because the final window covers the progress window from row 13.
  expect_fill(s, {10, 11, 12, 69}, ' ', 0x3F);
  // The final window with the count of records.
  expect_text(s, 13, 14, " Activity Log Processed!, Press any key to exit!  ", 0x5F);
  expect_text(s, 14, 14, "  4 records processed" + std::string(29, ' '), 0x5F);
  expect_shadow(s, kFinal);
  EXPECT_EQ(s.at(15, 15).attr, 0x3F) << "no shadow left of the window";
}

TEST_F(ScreensTest, FinalWindowCountsRecords) {
  // A record is not the same as a line: one of 1000 characters counts as three. The last case has
  // 40000 empty lines and an unfinished one, which counts too, and its total of 40001 would not
  // fit a signed 16-bit counter.
  struct Case {
    const char* name;
    std::string log;
    const char* count;
  } cases[] = {
      {"an empty log", "", "  0 records processed"},
      {"a line of 1000 characters is three", std::string(1000, 'x') + "\r\n", "  3 records processed"},
      {"past 32767", std::string(40000, '\n') + "last", "  40001 records processed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_log(c.log);
    // A new display for each case, so that its `waits` holds the three waits of this run and no
    // earlier ones.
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
  // No key is scripted, so the pauses run to their end and the scripted clock stops at the sum of
  // 51, 91 and 51 ticks.
  EXPECT_EQ(terminal.now_ms(), ticks_to_ms(51) + ticks_to_ms(91) + ticks_to_ms(51));

  ScriptedDisplay keyed{true};
  shown = &keyed;
  keyed.type_ahead('z');  // dropped by the first pause
  keyed.press('a', 1000);
  keyed.press('b', 2000);
  keyed.press('c', 10);
  // "fast" begins with f, yet the pauses remain: the whole argument is compared, not its first
  // letter.
  ASSERT_EQ(run({"gleanrol", "001", "fast"}), 0);
  // 1000 + 2000 + 10: each key ends one pause after its own delay, and the key typed ahead ends
  // none.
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
  // The log has two file transfers, and the second run appends to the lines of the first: 2 + 2.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4) << "both runs processed the log";
}

// Alt-X under the start prompt, and how it is answered.
struct QuitCase {
  // The keys in `answer` are pressed in order and the last one settles the question; those before
  // it must leave it standing.
  const char* name;
  std::vector<KeyCode> answer;
  bool quits;
};

TEST_F(ScreensTest, QuitConfirmation) {
  const QuitCase cases[] = {
      {"Y", {'Y'}, true},         {"y", {'y'}, true},           {"Enter", {key::enter}, true},
      {"N", {'N'}, false},        {"n", {'n'}, false},          {"Esc", {key::esc}, false},
      {"other keys, then N", {'x', ' ', key::f10, 'N'}, false},
  };
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs append to this file, so lines left by an earlier case would satisfy the check that the
    // run went on.
    std::filesystem::remove(dir / "gleanrol.out");
    ScriptedDisplay keys{true};
    shown = &keys;
    keys.press('a');         // ends the first pause
    keys.press(key::alt_x);  // during the start prompt
    for (KeyCode k : c.answer) keys.press(k);
    // The first pause and the start prompt have used their keys by now, so after a "no" this one
    // ends the resumed pause. The final window gets no key and runs out its time.
    if (!c.quits) keys.press('b');  // the start prompt's pause goes on
    EXPECT_EQ(run({"gleanrol", "001"}), 0);
    ASSERT_GE(keys.waits.size(), 3u);
    // Wait 0 is the first pause, wait 1 the start prompt that Alt-X interrupts.
    const Screen& q = keys.waits[2];  // the question waits for its answer
    expect_frame(q, kQuit, kSingle, 0x6F);
    expect_shadow(q, kQuit);
    expect_fill(q, {10, 27, 10, 54}, ' ', 0x6F);
    expect_text(q, 11, 27, " Quit demo, are you sure? ", 0x6F);
    // The question takes 26 columns from 27 on, which puts the Y at 53, in an attribute of its
    // own. Enter gives the same answer as the Y shown.
    expect_text(q, 11, 53, "Y", 0x6E);
    expect_text(q, 11, 54, " ", 0x6F);
    expect_fill(q, {12, 27, 12, 54}, ' ', 0x6F);
    EXPECT_EQ(q.cursor, (Cursor{11, 53, true})) << "on the Y";
    // Both ways out, quitting and running to the end, must put back the screen found.
    EXPECT_EQ(final_screen.cells(), before->cells());
    if (c.quits) {
      EXPECT_EQ(import_file(), "") << "no line was read";
      EXPECT_EQ(bulletin(), expected_pages(record, {}, false)) << "pages left unfinished";
    } else {
      EXPECT_EQ(keys.pending(), 0u);
      EXPECT_NE(import_file(), "");
      // Each answer key uses up one wait, so the resumed pause is the wait after them: waits[3]
      // for "N", waits[6] for the case with four keys.
      const Screen& after = keys.waits[2 + c.answer.size()];
      // 0xDA is the question's top left corner, so finding it here would mean that the window is
      // still open.
      EXPECT_NE(after.at(9, 26).ch, 0xDA) << "the question is gone while the pause goes on";
      EXPECT_FALSE(after.cursor.visible);
    }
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
  // Wait 2 comes before the second Alt-X and wait 3 after it; equal cells mean that no further
  // window was opened.
  EXPECT_EQ(keys.waits[3].cells(), keys.waits[2].cells());
  EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(ScreensTest, HelpDuringAPauseThenTheWaitHasNoLimit) {
  ScriptedDisplay keys{true};
  shown = &keys;
  keys.press('a');       // first pause
  keys.press(key::f1);   // help during the start prompt
  keys.press(' ');       // dismisses the help window
  bool notice = false;
  // Called at each wait with the screen then shown. All rows are searched, so the test does not
  // depend on where the help window stands.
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
  // Without its node file the run ends with status 1, and the message names the file it looked
  // for.
  EXPECT_EQ(run({"gleanrol", "001"}), 1);
  EXPECT_EQ(console(), "Unable to open GLEANSET.001\n") << "written once the terminal is back";
}

}  // namespace
}  // namespace glean
