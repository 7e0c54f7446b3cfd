/*
 * Runs the help viewer from scripted keys and checks the screens it leaves. A test writes a help
 * file into a temporary directory and queues F1, the keys for help and one last key; a single
 * get_key call then brings help up, works through the keys and returns the last one. The display
 * keeps a screen for each key wait, so a test reads what stood there just before each key was
 * taken. The final test does the same with randomly damaged files and a display and kit of its
 * own.
 */
#include "common/help/help_viewer.h"

#include <gtest/gtest.h>

#include <random>

#include "common/help/help.h"
#include "common/window/kit.h"
#include "tests/help/help_test_support.h"
#include "tests/support/screen_dump.h"
#include "tests/support/scripted_display.h"

namespace glean {
namespace {

using help_test::help_image;
using help_test::lines;
using help_test::Topic;

// Four different attributes, so that a cell's attribute tells which part of help drew it.
constexpr uint8_t kWindow = 0x79, kText = 0x70, kXref = 0x7F, kBar = 0x74;
constexpr KeyCode kAfter = 'z';  // the key the interrupted wait gets after help
// The page label lies over nine columns of the bottom frame line. Nine line characters mean no
// label, and five stand before a label of four letters, which is set to the right.
const std::string kNine(9, '\xC4');
const std::string kFive(5, '\xC4');

// Interior text of the help window (screen rows 4-20, columns 9-70), trailing
// blanks cut.
std::string row(const Screen& s, int r) {
  std::string t = s.text(4 + r, 9, 70);
  // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the result is an empty
  // string.
  return t.substr(0, t.find_last_not_of(' ') + 1);
}
std::string label(const Screen& s) { return s.text(21, 60, 68); }
// Takes the same interior coordinates as row(): 0, 0 is screen row 4, column 9.
uint8_t attr(const Screen& s, int r, int c) { return s.at(4 + r, 9 + c).attr; }

// The help window of a one-page category over the form of the fixture.
const std::string kHelpOverTheForm = golden_dump(R"(
|                                                                                | 07x80
|                                                                                | 07x80
|                                                                                | 07x80
|        ┌───────────────────────────[ Help ]───────────────────────────┐        | 07x8 79x64 07x8
|        │The name of your board.                                       │        | 07x8 79x1 70x23 79x40 08x2 07x6
|        │                                                              │        | 07x8 79x64 08x2 07x6
|╔═══════│                                                              │═════╗  | 3Fx8 79x64 08x2 3Fx4 07x2
|║  B.B.S│                                                              │     ║  | 3Fx3 30x5 79x64 08x2 3Fx4 08x2
|║       │                                                              │     ║  | 3Fx8 79x64 08x2 3Fx4 08x2
|║       │                                                              │     ║  | 3Fx8 79x64 08x2 3Fx4 08x2
|║       │                                                              │     ║  | 3Fx8 79x64 08x2 3Fx4 08x2
|║       │                                                              │     ║  | 3Fx8 79x64 08x2 3Fx4 08x2
|║       │                                                              │     ║  | 3Fx8 79x64 08x2 3Fx4 08x2
|║       │                                                              │     ║  | 3Fx8 79x64 08x2 3Fx4 08x2
|║       │                                                              │     ║  | 3Fx8 79x64 08x2 3Fx4 08x2
|║       │                                                              │     ║  | 3Fx8 79x64 08x2 3Fx4 08x2
|║       │                                                              │     ║  | 3Fx8 79x64 08x2 3Fx4 08x2
|║       │                                                              │     ║  | 3Fx8 79x64 08x2 3Fx4 08x2
|║       │                                                              │     ║  | 3Fx8 79x64 08x2 3Fx4 08x2
|║       │                                                              │     ║  | 3Fx8 79x64 08x2 3Fx4 08x2
|║       │                                                              │     ║  | 3Fx8 79x64 08x2 3Fx4 08x2
|║       └──────────────────────────────────────────────────────────────┘     ║  | 3Fx8 79x64 08x2 3Fx4 08x2
|╚════════════════════════════════════════════════════════════════════════════╝  | 3Fx10 08x64 3Fx4 08x2
|                                                                                | 07x2 08x78
|                                                                                | 07x80
)");

// A form window with its cursor on a field, ready for F1. SetUp writes no help file, so a test
// that needs a text calls write_help before help().
class HelpViewerTest : public help_test::TempDirTest {
 protected:
  void SetUp() override {
    // Must come first: it moves to the temporary directory, and the help files are written and
    // looked up by relative name.
    TempDirTest::SetUp();
    // The name is in lower case here, while write_help makes GLEANSET.HLP and the messages show
    // capitals, so the tests also cover the change of case.
    use_help("gleanset.hlp", {});
    // The configuration form with a field being edited under help.
    kit.windows.open(6, 0, 22, 77, frame::double_line, 0x3F, 0x3F);
    kit.windows.add_shadow();
    kit.windows.set_help_category(1);
    kit.windows.print_at(0, 2, "B.B.S. Name ..................", 0x30);
    kit.windows.print_at(0, 32, "MY BOARD", 0x30);
    kit.windows.move_cursor(0, 35);
    kit.show_cursor();
  }

  // The editor's help set-up, with the file's name and the places after the
  // current directory.
  void use_help(const char* name, std::vector<std::string> fallback_dirs) {
    // A second call replaces the set-up made in SetUp, as the test of the installed file relies
    // on. The callback is what gives the help window its shadow.
    setup_help(kit, HelpSetup{name, key::f1, kWindow, kText, kXref, kBar,
                              [this] { kit.windows.add_shadow(); }, std::move(fallback_dirs)});
  }

  void write_help(const std::vector<Topic>& topics) {
    write_file("GLEANSET.HLP", help_image(topics));
  }

  // F1 on a field of that category, then the keys, then the key the
  // interrupted wait returns. The screens at the key waits while help is up.
  std::vector<Screen> help(int16_t category, std::vector<KeyCode> keys) {
    // Changes the category of the field, which may differ from the 1 that SetUp gave the window.
    kit.windows.set_current_help_category(category);
    display.press(key::f1);
    for (KeyCode k : keys) display.press(k);
    display.press(kAfter);
    // Counting the waits already recorded lets one test call help() several times and get just the
    // new screens.
    const size_t before = display.waits.size();
    // A key that help left unread would come back here instead of kAfter, so this also checks that
    // help ended exactly at the last of the keys. With Esc alone there are three waits, for F1,
    // Esc and kAfter, and one screen is returned.
    EXPECT_EQ(kit.keys.get_key(), kAfter);
    // The first wait read F1, the last one the key after help.
    return {display.waits.begin() + static_cast<long>(before) + 1, display.waits.end() - 1};
  }

  // Declared before kit, which is built on it: members are constructed in this order and destroyed
  // in the reverse one.
  ScriptedDisplay display;
  Kit kit{display};
};

// The file holds category 5 alone. Category 2 without a file gives the message about the file, not
// the one about the category.
TEST_F(HelpViewerTest, MessagesWithoutAText) {
  write_help({{5, "Five", lines({"five", "*E"})}});
  struct Case {
    int16_t category;
    bool file;
    std::string first, second;
  } cases[] = {
      {0, true, "No help category defined.", "Press a key to continue."},
      {2, false, "Help file not found:  GLEANSET.HLP", "Press a key to continue."},
      {17, true, "Help category not found:  17", "Press a key to continue."},
      {-3, true, "Help category not found:  -3", "Press a key to continue."},
  };
  for (const Case& c : cases) {
    // Moved away rather than removed, so that the cases after this one find it again.
    if (!c.file) std::filesystem::rename("GLEANSET.HLP", "AWAY");
    const std::vector<Screen> screens = help(c.category, {'k'});
    if (!c.file) std::filesystem::rename("AWAY", "GLEANSET.HLP");
    ASSERT_EQ(screens.size(), 1u) << c.first;
    const Screen& s = screens[0];
    EXPECT_EQ(row(s, 0), c.first);
    EXPECT_EQ(row(s, 1), c.second);
    EXPECT_EQ(attr(s, 0, 0), kText);
    EXPECT_EQ(label(s), kNine) << "no page label on a message";
  }
}

// The installed help file, where the working directory has none; when no
// place has it, the message names every place looked in.
TEST_F(HelpViewerTest, InstalledHelpFileWhenTheWorkingDirectoryHasNone) {
  write_help({{5, "Five", lines({"five", "*E"})}});
  const std::string installed = (std::filesystem::current_path() / "share").string();
  std::filesystem::create_directory(installed);
  std::filesystem::rename("GLEANSET.HLP", installed + "/GLEANSET.HLP");
  // The first place does not exist, so the search has to go on past it to the second.
  use_help("GLEANSET.HLP", {"/nowhere/glean-roll", installed});
  std::vector<Screen> screens = help(5, {key::esc});
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(row(screens[0], 0), "five");

  // The set-up is not repeated, so the second F1 must look for the file afresh instead of using
  // what the first one found.
  std::filesystem::remove(installed + "/GLEANSET.HLP");
  screens = help(5, {'k'});
  ASSERT_EQ(screens.size(), 1u);
  // The places are listed in the order of the search. Each line has to fit the 62 columns that
  // row() reads: "and in " takes 7, which leaves 55 for the temporary path.
  const std::vector<std::string> rows = {
      "Help file not found:  GLEANSET.HLP", "Looked in the current directory",
      "and in /nowhere/glean-roll", "and in " + installed, "Press a key to continue."};
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) EXPECT_EQ(row(screens[0], r), rows[r]);
}

TEST_F(HelpViewerTest, WindowFrameTitleAndShadow) {
  write_help({{2, "BBS Name", lines({"The name of your board.", "*E"})}});
  const Screen s = help(2, {key::esc})[0];
  // The single frame with its title in the window colour over the form, the
  // page's text in the text colour, no page label on a single page, the
  // shadow below and to the right.
  EXPECT_EQ(screen_dump(s), kHelpOverTheForm);
  // SetUp showed the cursor in the form, so it is help that hides it.
  EXPECT_FALSE(s.cursor.visible);
}

TEST_F(HelpViewerTest, OnePageIgnoresPageKeys) {
  write_help({{2, "A", lines({"only page", "*E"})}});
  // F1 and q count as page keys do here: each is taken, giving a wait of its own, and changes
  // nothing.
  const std::vector<Screen> s = help(2, {key::pgdn, key::pgup, key::f1, 'q', key::esc});
  ASSERT_EQ(s.size(), 5u);
  for (const Screen& each : s) {
    EXPECT_EQ(row(each, 0), "only page");
    EXPECT_EQ(label(each), kNine);
    EXPECT_EQ(each.cells(), s[0].cells());
  }
}

// Screen i is the one that key i was pressed on. Paging stops at both ends: the third PgDn,
// pressed on page 2, leaves page 2 for s[3], and the last PgUp leaves page 0.
TEST_F(HelpViewerTest, PagesAndTheirLabels) {
  write_help({{2, "A", lines({"page 0", "*P", "page 1", "*P", "page 2", "*E"})}});
  const std::vector<Screen> s =
      help(2, {key::pgdn, key::pgdn, key::pgdn, key::pgup, key::pgup, key::pgup, key::esc});
  struct Want {
    std::string text, label;
  } want[] = {{"page 0", kFive + "PgDn"}, {"page 1", "PgUp/PgDn"}, {"page 2", kFive + "PgUp"},
              {"page 2", kFive + "PgUp"}, {"page 1", "PgUp/PgDn"}, {"page 0", kFive + "PgDn"},
              {"page 0", kFive + "PgDn"}};
  ASSERT_EQ(s.size(), std::size(want));
  for (size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(row(s[i], 0), want[i].text) << i;
    EXPECT_EQ(row(s[i], 1), "") << "the window is cleared for a new page";
    EXPECT_EQ(label(s[i]), want[i].label) << i;
  }
}

TEST_F(HelpViewerTest, TwoPagesAndAnEmptyLastPage) {
  // A *P right before *E still makes a page, an empty one. Category 3 has no *E and must stay the
  // last topic, since its text is ended by the end of the file.
  write_help({{2, "A", lines({"first", "*P", "*E"})}, {3, "B", lines({"x", "*P", "y"})}});
  std::vector<Screen> s = help(2, {key::pgdn, key::pgdn, key::esc});
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(label(s[0]), kFive + "PgDn");
  EXPECT_EQ(row(s[1], 0), "");
  EXPECT_EQ(label(s[1]), kFive + "PgUp");
  EXPECT_EQ(s[2].cells(), s[1].cells());
  // Text to the end of the file: its last page.
  s = help(3, {key::pgdn, key::esc});
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(row(s[1], 0), "y");
  EXPECT_EQ(label(s[1]), kFive + "PgUp");
}

TEST_F(HelpViewerTest, AFullPageDoesNotScroll) {
  std::vector<std::string> text;
  for (int i = 1; i <= 17; ++i) text.push_back("line " + std::to_string(i));
  text.push_back("*E");
  write_help({{2, "A", lines(text)}});
  const Screen s = help(2, {key::esc})[0];
  EXPECT_EQ(row(s, 0), "line 1");
  EXPECT_EQ(row(s, 16), "line 17");
  // An 18th line scrolls, as the window's text output does.
  write_help({{2, "A",
               lines({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
                      "p", std::string(62, 'w'), "after", "*E"})}});
  const Screen t = help(2, {key::esc})[0];
  EXPECT_EQ(row(t, 0), "b");
  EXPECT_EQ(row(t, 15), std::string(62, 'w'));
  EXPECT_EQ(row(t, 16), "after");
}

TEST_F(HelpViewerTest, SelectionBarMovesOverCrossReferences) {
  // Column order: Alpha Gamma Beta Delta.
  write_help({{2, "A", lines({"^Alpha^      ^Beta^", "^Gamma^      ^Delta^", "*E"})}});
  const std::vector<Screen> s =
      help(2, {key::right, key::right, key::right, key::right, key::left, key::down, key::down,
               key::up, key::end, key::home, key::esc});
  // Where each reference starts.
  const std::pair<int, int> at[] = {{0, 0}, {0, 13}, {1, 0}, {1, 13}};
  // The reference selected before each key. Right steps 0, 1, 2, 3 and wraps to 0, and Left wraps
  // back to 3. Down follows column order, 0 2 1 3, so from 3 it wraps to 0 and then goes to 2; Up
  // returns to 0, End takes the last and Home the first.
  const int selected[] = {0, 1, 2, 3, 0, 3, 0, 2, 0, 3, 0};
  ASSERT_EQ(s.size(), std::size(selected));
  EXPECT_EQ(row(s[0], 0), "Alpha      Beta");
  // The blank right after Alpha keeps the text colour, so the bar covers no more than the name.
  EXPECT_EQ(attr(s[0], 0, 5), kText);
  for (size_t i = 0; i < s.size(); ++i)
    for (int r = 0; r < 4; ++r)
      EXPECT_EQ(attr(s[i], at[r].first, at[r].second), r == selected[i] ? kBar : kXref)
          << "screen " << i << " reference " << r;
}

TEST_F(HelpViewerTest, EnterJumpsToTheNamedCategory) {
  // The name in the text differs in case from the one in the index, and the jump must still find
  // it.
  write_help({{2, "A", lines({"See ^bbs NAME^.", "*P", "page 1", "*E"})},
              {9, "BBS Name", lines({"the board", "*P", "second", "*E"})}});
  const std::vector<Screen> s = help(2, {key::enter, key::pgdn, key::pgup, key::esc});
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(row(s[0], 0), "See bbs NAME.");
  // The first reference of a page is selected as soon as the page is shown, so Enter works without
  // a move before it.
  EXPECT_EQ(attr(s[0], 0, 4), kBar);
  EXPECT_EQ(row(s[1], 0), "the board");
  EXPECT_EQ(label(s[1]), kFive + "PgDn");
  // The page keys now move through the category jumped to.
  EXPECT_EQ(row(s[2], 0), "second");
  EXPECT_EQ(row(s[3], 0), "the board");
}

TEST_F(HelpViewerTest, AFailedJumpSaysSoThenShowsTheCategoryAgain) {
  write_help({{2, "A", lines({"page 0", "*P", "Go to ^Nowhere^ now", "more", "*E"})}});
  // Type-ahead before the message does not answer it.
  display.press(key::f1);
  display.press(key::pgdn);
  display.press(key::enter);
  // This key is already waiting when the message comes up. It is thrown away and has no screen of
  // its own.
  display.type_ahead('x');
  display.press('y');
  display.press(key::esc);
  display.press(kAfter);
  kit.windows.set_current_help_category(2);
  const size_t before = display.waits.size();
  EXPECT_EQ(kit.keys.get_key(), kAfter);
  const std::vector<Screen> s(display.waits.begin() + static_cast<long>(before) + 1,
                              display.waits.end() - 1);
  // The four screens: page 0 at PgDn, page 1 at Enter, the message at y, and page 0 again at Esc.
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(row(s[1], 0), "Go to Nowhere now");
  // The message goes below the text already shown: the page has two lines, so it starts in row 2.
  const Screen& m = s[2];
  EXPECT_EQ(row(m, 1), "more");
  EXPECT_EQ(row(m, 2), "Help category not found:  Nowhere");
  EXPECT_EQ(row(m, 3), "Press a key to continue.");
  EXPECT_EQ(attr(m, 2, 0), kText);
  EXPECT_EQ(row(s[3], 0), "page 0") << "from its first page again";
  EXPECT_EQ(row(s[3], 2), "");
  EXPECT_EQ(label(s[3]), kFive + "PgDn");
}

// Category 0 gives a message without needing a file. If the x answered it, help would end there
// and get_key would return y instead of kAfter.
TEST_F(HelpViewerTest, TypeAheadNeverAnswersAMessage) {
  display.press(key::f1);
  display.type_ahead('x');
  display.press('y');
  display.press(kAfter);
  kit.windows.set_current_help_category(0);
  EXPECT_EQ(kit.keys.get_key(), kAfter);
}

TEST_F(HelpViewerTest, HelpKeyIsAnOrdinaryKeyWhileHelpIsUp) {
  write_help({{2, "A", lines({"text", "*E"})}});
  std::vector<bool> hot;
  // Called at each wait, including the first and last ones that help() leaves out, so three
  // screens go with five entries.
  display.on_wait([&](const Screen&) { hot.push_back(kit.keys.is_hot_key(key::f1)); });
  const std::vector<Screen> s = help(2, {key::f1, key::f1, key::esc});
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1].cells(), s[0].cells());
  EXPECT_EQ(s[2].cells(), s[0].cells());
  // The form is the one window left: F1 inside help opened no second help window.
  EXPECT_EQ(kit.windows.depth(), 1u);
  // Hot while F1 was read, not during help, hot again after.
  EXPECT_EQ(hot, (std::vector<bool>{true, false, false, false, true}));
  // And help comes up again on the next F1.
  EXPECT_EQ(row(help(2, {key::esc})[0], 0), "text");
}

TEST_F(HelpViewerTest, OtherHotKeysStayLiveInsideHelp) {
  write_help({{2, "A", lines({"text", "*E"})}});
  int quits = 0;
  // The handler runs from within help's own key wait. Help stays up afterwards, and the Esc still
  // ends it.
  kit.keys.add_hot_key(key::alt_x, [&] { ++quits; });
  help(2, {key::alt_x, key::esc});
  EXPECT_EQ(quits, 1);
}

TEST_F(HelpViewerTest, EverythingIsAsItWasAfterHelp) {
  write_help({{3, "A", lines({"text", "*E"})}});
  kit.windows.set_current_help_category(3);  // the field's, not the window's 1
  // A copy, taken before F1, to compare with the live screen once help has closed.
  const Screen before = kit.screen;
  const size_t depth = kit.windows.depth();
  help(3, {key::pgdn, key::esc});
  EXPECT_EQ(kit.screen.cells(), before.cells());
  EXPECT_EQ(kit.screen.cursor, before.cursor);
  EXPECT_EQ(kit.windows.help_category(), 3);
  EXPECT_EQ(kit.windows.depth(), depth);
  EXPECT_TRUE(kit.keys.is_hot_key(key::f1));
  // Text output goes on in the form window where it was.
  kit.windows.put("!");
  // The form's interior starts at screen row 7, column 1, so the cursor that SetUp put at 0, 35
  // writes to 7, 36.
  EXPECT_EQ(kit.screen.at(7, 36).ch, '!');
  // A hidden cursor stays hidden.
  kit.hide_cursor();
  // The message of category 0 must put the cursor back as it was too, hidden in this case.
  help(0, {'k'});
  EXPECT_FALSE(kit.screen.cursor.visible);
}

TEST_F(HelpViewerTest, ATimedWaitInterruptedByHelpWaitsWithoutLimit) {
  kit.windows.set_current_help_category(0);
  display.press(key::f1, 100);
  display.press(key::esc, 1000);
  display.press('k', 60000);
  // The three delays add up: 100 + 1000 + 60000 is 61100 ms. The k comes a minute after help
  // closes and is still returned, so the limit of 91 ticks no longer holds.
  EXPECT_EQ(kit.keys.wait_ticks(91), 'k');
  EXPECT_EQ(display.now_ms(), 61100);
}

TEST_F(HelpViewerTest, TextColourCommandsAndOffsetsPastTheEnd) {
  write_help({{2, "A",
               lines({"ab\x1b"
                      "A\x1e"
                      "cd",
                      "ef", "*E"})}});
  // ESC, A and an attribute byte set the colour of the text that follows, across line ends too.
  // The literals are split because A, c and d are hex digits and would be read as part of the \x
  // escape before them.
  write_file("GLEANSET.HLP", help_image({{2, "A",
                                          lines({"ab\x1b"
                                                 "A\x1e"
                                                 "cd",
                                                 "ef", "*E"})}}));
  Screen s = help(2, {key::esc})[0];
  EXPECT_EQ(row(s, 0), "abcd");
  EXPECT_EQ(attr(s, 0, 1), kText);
  EXPECT_EQ(attr(s, 0, 2), 0x1E);
  EXPECT_EQ(attr(s, 1, 0), 0x1E);
  // An offset beyond the end of the file gives one empty page without a label, not a message.
  write_file("GLEANSET.HLP", "*I\r\n" + help_test::entry(2, "A", 99999) + help_test::end_entry());
  s = help(2, {key::pgdn, key::esc})[0];
  EXPECT_EQ(row(s, 0), "");
  EXPECT_EQ(label(s), kNine);
}

// Damaged files, shown with every key help knows: help never reads outside
// the file or a buffer (the sanitizer build checks), and the keys end it: the
// last Esc leaves help at the latest, so the script runs out in the program's
// own wait with the screen and the windows as they were before F1.
TEST_F(HelpViewerTest, DamagedFilesAreShownSafely) {
  // The two topics refer to each other and cover the special cases: a literal caret, a name with
  // no category, a line wider than the window, markers in small letters and a caret left open.
  const std::string good =
      help_image({{1, "One", lines({"^Two^ ^^ ^One^", "*P", "second ^Missing^", "*E"})},
                  {2, "Two", lines({std::string(100, 'x') + "^One^", "*p", "*P", "^^^", "*e"})}});
  // The fixed seed makes the same damage on each run, so a failing round can be repeated.
  std::mt19937 random(5);
  // The k after each Enter answers the message of a failed jump; without a message it is an
  // ordinary key.
  const KeyCode keys[] = {key::right, key::down, key::pgdn,  key::enter, 'k',     key::end,
                          key::up,    key::pgup, key::enter, 'k',        key::esc};
  for (int round = 0; round < 300; ++round) {
    std::string bytes = good;
    // Makes one to six changes, as n counts down from 0 to 5 through 0.
    for (int n = random() % 6; n >= 0; --n) {
      const size_t at = random() % bytes.size();
      const char pick[] = {'\r', '\n', '*', '^', 'P', 'E', '\xFF', '\0'};
      // One change in four cuts the file short. Of the others, half put in a byte from pick, which
      // has the bytes that line ends and markers are made of, and half put in a random one.
      if (random() % 4 == 0)
        bytes.resize(at);
      else
        bytes[at] = random() % 2 ? pick[random() % sizeof pick] : static_cast<char>(random());
      // A cut at 0 leaves no bytes, and the next random() % bytes.size() would divide by zero.
      if (bytes.empty()) break;
    }
    write_file("GLEANSET.HLP", bytes);
    for (int16_t category : {1, 2}) {
      // A new display and kit for each category, so that nothing is left over from the run before.
      ScriptedDisplay d;
      Kit k{d};
      setup_help(k, HelpSetup{"GLEANSET.HLP", key::f1, kWindow, kText, kXref, kBar, {}});
      k.windows.set_help_category(category);
      ASSERT_TRUE(k.windows.open(6, 0, 22, 77, frame::double_line, 0x3F, 0x3F));
      const Screen before = k.screen;
      d.press(key::f1);
      for (KeyCode key : keys) d.press(key);
      bool ran_out = false;
      // Help may end early, for instance when the category is gone from the index. The loop then
      // reads the remaining keys as the program would, until the display throws.
      try {
        while (true) k.keys.get_key();
      } catch (const ScriptExhausted&) {
        ran_out = true;
      }
      // The wait that found no key left showed the screen of before F1.
      ASSERT_TRUE(ran_out);
      // Stops here on an empty list, because back() needs at least one element.
      ASSERT_FALSE(d.waits.empty());
      EXPECT_TRUE(d.waits.back().cells() == before.cells())
          << "round " << round << ", category " << category;
      EXPECT_EQ(d.waits.back().cursor, before.cursor);
      EXPECT_EQ(k.windows.depth(), 1u);
    }
  }
}

}  // namespace
}  // namespace glean
