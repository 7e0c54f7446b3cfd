/*
 * Feeds scripted keys to a form of picture fields and checks the results in four places: the
 * caller's char slots, the screen cells, the cursor and the log of field checks. define() pads or
 * cuts a slot in place and normally shows it; the keys are queued on the display before read()
 * runs, which returns once the form is finished or escaped. Edits live in the form until a finish
 * passes, so an unchanged slot after Esc is a result too. The fixture's recorder() logs checks and
 * can make them refuse.
 */
#include "common/window/form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/window/kit.h"
#include "tests/support/scripted_display.h"

namespace glean {
namespace {

// A form in a window whose interior starts at screen row 6, column 11.
struct FormTest : ::testing::Test {
  static constexpr int kTop = 6, kLeft = 11;
  ScriptedDisplay display;
  // Built on the display, so it must be declared after it: members are constructed in this order
  // and destroyed in reverse.
  Kit kit{display};
  // A slot needs one byte more than its picture has positions, for the terminating NUL: 16 for 15
  // here, 4 for 3 in third. As fixture members the slots outlive a Form local to a test.
  char first[16] = "Glean";
  char second[8] = "AB";
  char third[4] = "";
  std::vector<std::string> checked;  // "field:text" of every check run
  // Refusals still to come from the check of each field, counted down by recorder(): 1 means
  // refuse once, then accept.
  std::vector<int> refuse_count{0, 0, 0};

  void SetUp() override {
    // The frame takes the outermost row and column, which puts the interior one past 5, 10, at
    // kTop and kLeft. A failed ASSERT here keeps the test body from running.
    ASSERT_TRUE(kit.windows.open(5, 10, 15, 70, frame::double_line, 0x3F, 0x30));
  }

  // Logs the text before deciding, so a refused check appears in checked as well as an accepted
  // one. The callback holds this and must not be run after the fixture is gone.
  FieldCheck recorder(int field) {
    return [this, field](std::string_view text) {
      checked.push_back(std::to_string(field) + ":" + std::string(text));
      if (refuse_count[field] > 0) {
        --refuse_count[field];
        return false;
      }
      return true;
    };
  }
  // The screen cursor on position `pos` of field 0, 1 or 2 (as define_three
  // places them): where the form shows the field being edited.
  static Cursor at_field(int field, int pos) {
    return Cursor{kTop + field, kLeft + 20 + pos, true};
  }
  // Three fields on rows 0 to 2 at column 20: 15, 6 and 3 positions.
  void define_three(Form& form, Letters letters = Letters::as_typed) {
    // The values behind the picture are letters, right_justified, show_initial, the check and the
    // help category, so fields 0, 1 and 2 carry categories 2, 3 and 4.
    form.define(
        {0, 20, first, sizeof first, "***************", letters, false, true, recorder(0), 2});
    form.define({1, 20, second, sizeof second, "******", letters, false, true, recorder(1), 3});
    form.define({2, 20, third, sizeof third, "***", letters, false, true, recorder(2), 4});
  }
  std::string cells(int row, int col, int width) const {
    return kit.screen.text(kTop + row, kLeft + col, kLeft + col + width - 1);
  }
};

TEST_F(FormTest, DefinePadsOrCutsTheSlotAndShowsIt) {
  char longer[8] = "ABCDEFG";
  char unterminated[6];
  // No NUL anywhere in the six bytes: define() has to stop at slot_size instead of looking for the
  // end of the string.
  std::memset(unterminated, 'z', sizeof unterminated);
  char with_tail[10] = {'h', 'i', '\0', 'q', 'q', 'q', 'q', 'q', 'q', 'q'};
  Form form(kit, 0x1E, 0x30);
  form.define({.row = 3, .col = 5, .slot = longer, .slot_size = sizeof longer, .picture = "****"});
  form.define({.row = 4,
               .col = 5,
               .slot = unterminated,
               .slot_size = sizeof unterminated,
               .picture = "*****"});
  form.define(
      {.row = 5, .col = 5, .slot = with_tail, .slot_size = sizeof with_tail, .picture = "******"});
  // Compared by length, since the bytes behind the new NUL matter. Only the fifth byte of the
  // longer slot changes, from E to NUL.
  EXPECT_EQ(std::string(longer, 8), std::string("ABCD\0FG\0", 8)) << "cut, terminated, rest kept";
  EXPECT_EQ(std::string(unterminated, 6), std::string("zzzzz\0", 6));
  EXPECT_EQ(std::string(with_tail, 10), std::string("hi    \0qqq", 10)) << "bytes behind kept";
  EXPECT_EQ(cells(3, 5, 4), "ABCD");
  EXPECT_EQ(kit.screen.at(kTop + 5, kLeft + 5), (Cell{'h', 0x30}));
  EXPECT_EQ(kit.screen.at(kTop + 5, kLeft + 10), (Cell{' ', 0x30}));
}

TEST_F(FormTest, SlotTooSmallForThePictureIsRejected) {
  char small[3] = "ab";
  Form form(kit, 0x30, 0x30);
  EXPECT_THROW(form.define({.slot = small, .slot_size = sizeof small, .picture = "***"}),
               std::invalid_argument);
}

TEST_F(FormTest, FieldNotShownStartsBlank) {
  Form form(kit, 0x30, 0x30);
  form.define({.row = 0,
               .col = 20,
               .slot = first,
               .slot_size = sizeof first,
               .picture = "***************",
               .show_initial = false});
  EXPECT_EQ(cells(0, 20, 15), std::string(15, ' '));
  display.press(key::esc);
  EXPECT_EQ(form.read(), FormEnd::escaped);
  // Esc copies nothing back, so the blanks on the end come from define(), which pads the slot even
  // when it leaves the cells blank.
  EXPECT_STREQ(first, "Glean          ") << "the slot itself is padded";
}

// One start text and key sequence for a field of 12 positions. Insert mode pushes text off the
// end: x and y before the 11 letters A to K make 13, so K is lost. In mixed case a letter is a
// capital at the start and after a blank or a mark such as - or /, but not after an apostrophe, so
// jOHN o'bR-sM ends as John O'br-Sm.
struct TypingCase {
  const char* name;
  Letters letters;
  const char* initial;
  std::vector<KeyCode> keys;  // then Enter finishes the one-field form
  const char* stored;
};

TEST_F(FormTest, TypingAndEditingKeys) {
  using namespace key;
  // clang-format off
  const TypingCase cases[] = {
      {"overtype by default", Letters::as_typed, "ABCDEFGH", {'x', 'y'}, "xyCDEFGH    "},
      {"insert mode", Letters::as_typed, "ABCDEFGHIJK", {ins, 'x', 'y'}, "xyABCDEFGHIJ"},
      {"insert toggled back", Letters::as_typed, "ABCD", {ins, 'x', ins, 'y'}, "xyBCD       "},
      {"as typed keeps case", Letters::as_typed, "", {'M', 'i', 'X'}, "MiX         "},
      {"capitals", Letters::capitals, "", {'c', ':', '\\', 'w', 'c'}, "C:\\WC       "},
      {"mixed case", Letters::mixed_case, "", {'j', 'O', 'H', 'N', ' ', 'o', '\'', 'b', 'R', '-', 's', 'M'},
       "John O'br-Sm"},
      {"mixed case after , . / _", Letters::mixed_case, "", {'a', ',', 'b', '.', 'c', '/', 'd', '_', 'e'},
       "A,B.C/D_E   "},
      {"mixed case looks at the text before", Letters::mixed_case, "Mac", {end, ' ', 'd', 'O'}, "Mac Do      "},
      {"conversions leave shown text alone", Letters::capitals, "small Text", {end, 'x'}, "small TextX "},
      {"backspace deletes to the left", Letters::as_typed, "ABCDEF", {end, backspace, backspace}, "ABCD        "},
      {"backspace shifts the rest", Letters::as_typed, "ABCDEF", {right, right, backspace}, "ACDEF       "},
      {"backspace at the start does nothing", Letters::as_typed, "ABC", {backspace}, "ABC         "},
      {"delete", Letters::as_typed, "ABCDEF", {right, del, del}, "ADEF        "},
      {"home and end", Letters::as_typed, "ABC", {end, 'x', home, 'y'}, "yBCx        "},
      {"left and right", Letters::as_typed, "ABCD", {right, right, right, left, 'x'}, "ABxD        "},
      {"ctrl-y clears to the end", Letters::as_typed, "ABCDEF", {right, right, ctrl_y}, "AB          "},
      {"keys outside the picture ignored", Letters::as_typed, "AB", {0x00E9, 0x0001, f2, pgdn, 'c'},
       "cB          "},
      {"end on a full field stays on the last position", Letters::as_typed, "ABCDEFGHIJKL", {end, 'z'},
       "ABCDEFGHIJKz"},  // the 12th position typed leaves the field; Enter ends
  };
  // clang-format on
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDisplay d;
    Kit k(d);
    ASSERT_TRUE(k.windows.open(5, 10, 15, 70, frame::double_line, 0x3F, 0x30));
    char slot[20] = {};
    std::strncpy(slot, c.initial, sizeof slot - 1);
    Form form(k, 0x30, 0x30);
    form.define({.row = 0,
                 .col = 4,
                 .slot = slot,
                 .slot_size = sizeof slot,
                 .picture = "************",
                 .letters = c.letters});
    for (KeyCode key : c.keys) d.press(key);
    d.press(enter);
    ASSERT_EQ(form.read(), FormEnd::finished);
    std::string expected = c.stored;
    expected.resize(12, ' ');
    EXPECT_EQ(std::string(slot), expected);
    EXPECT_EQ(k.screen.text(kTop, kLeft + 4, kLeft + 15), expected) << "what was shown";
  }
}

TEST_F(FormTest, EditTextsReachTheSlotsOnlyWhenFinished) {
  std::string first_during_check;
  Form form(kit, 0x30, 0x30);
  form.define({0, 20, first, sizeof first, "***************", Letters::as_typed, false, true,
               recorder(0), 2});
  form.define({1, 20, second, sizeof second, "******", Letters::as_typed, false, true,
               [&](std::string_view) {
                 // Reads field 0's slot, not its own argument. This check runs during Ctrl-Enter,
                 // after field 0 has passed, and must still find the old text: copying waits until
                 // the last check has accepted.
                 first_during_check = first;
                 return true;
               },
               3});
  display.press_text("Hello");
  display.press(key::tab);
  display.press(key::ctrl_enter);
  ASSERT_EQ(form.read(), FormEnd::finished);
  EXPECT_EQ(first_during_check, "Glean          ");
  EXPECT_STREQ(first, "Hello          ");
  EXPECT_STREQ(second, "AB    ");
}

TEST_F(FormTest, EscDiscardsEveryEdit) {
  Form form(kit, 0x30, 0x30);
  define_three(form);
  display.press_text("Zed");
  display.press(key::tab);
  display.press_text("QQ");
  display.press(key::esc);
  EXPECT_EQ(form.read(), FormEnd::escaped);
  EXPECT_STREQ(first, "Glean          ");
  EXPECT_STREQ(second, "AB    ");
  // Zed overtypes three letters of Glean. Field 1 has no entry although it was edited: Esc leaves
  // without a check.
  EXPECT_EQ(checked, (std::vector<std::string>{"0:Zedan          "}))
      << "leaving field 0 ran its check";
}

TEST_F(FormTest, EnterMovesOnAndFinishesOnTheLastField) {
  Form form(kit, 0x30, 0x30);
  define_three(form);
  display.press(key::enter);
  display.press(key::enter);
  display.press(key::enter);
  EXPECT_EQ(form.read(), FormEnd::finished);
  // Enter on fields 0 and 1 leaves them; Enter on the last runs every check.
  EXPECT_EQ(checked, (std::vector<std::string>{"0:Glean          ", "1:AB    ", "0:Glean          ",
                                               "1:AB    ", "2:   "}));
}

TEST_F(FormTest, EveryWayOfLeavingAFieldRunsItsCheck) {
  using namespace key;
  struct Case {
    std::vector<KeyCode> keys;
    // Fields wrap around: moving back from field 0 arrives at field 2. In the row of rights, End
    // puts the cursor at position 5 behind Glean, nine steps reach position 14 and the tenth
    // leaves the field.
    size_t field_after;
  };
  // clang-format off
  const Case cases[] = {
      {{tab}, 1}, {{down}, 1}, {{enter}, 1}, {{shift_tab}, 2}, {{up}, 2}, {{left}, 2},
      {{end, right, right, right, right, right, right, right, right, right, right}, 1},
      {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o'}, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    // The log and the slot belong to the fixture, so they carry over between cases; the display
    // does too, but Esc uses up its last queued key.
    checked.clear();
    std::strcpy(first, "Glean");
    Form form(kit, 0x30, 0x30);
    define_three(form);
    for (KeyCode k : c.keys) display.press(k);
    display.press(esc);
    form.read();
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].substr(0, 2), "0:");
    EXPECT_EQ(display.waits.back().cursor.row, kTop + static_cast<int>(c.field_after))
        << "the field current when Esc came";
  }
}

TEST_F(FormTest, LeftFromTheFirstPositionLandsOnThePreviousFieldsEnd) {
  Form form(kit, 0x30, 0x30);
  define_three(form);
  display.press(key::tab);
  display.press(key::left);
  display.press(key::esc);
  form.read();
  // Position 14 is the last of the picture, not the end of the text: End in this field would stop
  // at 5.
  EXPECT_EQ(display.waits.back().cursor, at_field(0, 14));
}

TEST_F(FormTest, RefusalKeepsTheFieldWithTheCursorOnItsFirstPosition) {
  Form form(kit, 0x30, 0x30);
  define_three(form);
  refuse_count[0] = 1;
  std::vector<Cursor> cursors;
  // Called at each wait for a key, so cursors[i] is the cursor before key i: five keys, five
  // entries.
  display.on_wait([&](const Screen& s) { cursors.push_back(s.cursor); });
  display.press(key::end);
  display.press(key::tab);  // refused
  display.press('X');       // typed at the first position
  display.press(key::tab);  // accepted
  display.press(key::esc);
  form.read();
  EXPECT_EQ(checked, (std::vector<std::string>{"0:Glean          ", "0:Xlean          "}));
  ASSERT_EQ(cursors.size(), 5u);
  EXPECT_EQ(cursors[1], (Cursor{kTop, kLeft + 25, true})) << "after End";
  EXPECT_EQ(cursors[2], (Cursor{kTop, kLeft + 20, true})) << "after the refusal";
  EXPECT_EQ(cursors[4], (Cursor{kTop + 1, kLeft + 20, true})) << "on the next field";
}

TEST_F(FormTest, TypingTheLastPositionRefusedStaysInTheField) {
  Form form(kit, 0x30, 0x30);
  define_three(form);
  display.press(key::tab);
  display.press(key::tab);
  refuse_count[2] = 1;
  // The third letter fills the picture and leaves the field as a Tab would, which runs the check
  // that refuses.
  display.press_text("abc");
  display.press(key::esc);
  form.read();
  EXPECT_EQ(checked.back(), "2:abc");
  EXPECT_EQ(display.waits.back().cursor, at_field(2, 0));
}

TEST_F(FormTest, FinishChecksEveryFieldInScreenOrder) {
  Form form(kit, 0x30, 0x30);
  define_three(form);
  refuse_count[2] = 1;
  display.press(key::tab);
  display.press_text("Q");
  display.press(key::ctrl_enter);  // field 2 refuses
  display.press(key::ctrl_enter);  // now everything passes
  EXPECT_EQ(form.read(), FormEnd::finished);
  // Seven entries: one for Tab, then three for each Ctrl-Enter. After a refusal the next finish
  // starts over at field 0 instead of going on where it stopped.
  EXPECT_EQ(checked, (std::vector<std::string>{"0:Glean          ", "0:Glean          ", "1:QB    ",
                                               "2:   ", "0:Glean          ", "1:QB    ", "2:   "}));
  EXPECT_STREQ(second, "QB    ");
}

TEST_F(FormTest, RefusalAtTheFinishMakesThatFieldCurrent) {
  Form form(kit, 0x30, 0x30);
  define_three(form);
  refuse_count[1] = 1;
  // From field 0 back around to field 2, so the field that refuses is not the one being edited
  // when the finish is tried.
  display.press(key::shift_tab);  // to the last field
  display.press(key::ctrl_enter);
  display.press(key::esc);
  EXPECT_EQ(form.read(), FormEnd::escaped);
  EXPECT_EQ(display.waits.back().cursor, at_field(1, 0));
  EXPECT_STREQ(second, "AB    ") << "a refused finish copies nothing";
}

TEST_F(FormTest, F10HotKeyFinishesThroughItsSubstitute) {
  int saves = 0;
  // F10 runs the action and is then handed on as Ctrl-Enter, the last argument, so the form sees a
  // plain finish.
  kit.keys.add_hot_key(
      key::f10, [&] { ++saves; }, key::ctrl_enter);
  Form form(kit, 0x30, 0x30);
  define_three(form);
  display.press_text("Ab");
  display.press(key::f10);
  EXPECT_EQ(form.read(), FormEnd::finished);
  EXPECT_EQ(saves, 1);
  EXPECT_STREQ(first, "Abean          ");
}

TEST_F(FormTest, HelpCategoryFollowsTheCurrentField) {
  // A value none of the fields uses: it would show in the list if read() waited for its first key
  // before setting the category of field 0.
  kit.windows.set_help_category(1);
  Form form(kit, 0x30, 0x30);
  define_three(form);
  std::vector<int> categories;
  display.on_wait([&](const Screen&) { categories.push_back(kit.windows.help_category()); });
  display.press(key::tab);
  display.press(key::tab);
  display.press(key::up);
  display.press(key::esc);
  form.read();
  EXPECT_EQ(categories, (std::vector<int>{2, 3, 4, 3}));
}

TEST_F(FormTest, CurrentFieldDrawnInTheEditAttribute) {
  Form form(kit, 0x1E, 0x30);
  define_three(form);
  // Whole screens are kept because the live one is redrawn when the current field changes:
  // shown[0] is from before Tab, shown[1] from before Esc.
  std::vector<Screen> shown;
  display.on_wait([&](const Screen& s) { shown.push_back(s); });
  display.press(key::tab);
  display.press(key::esc);
  form.read();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].at(kTop, kLeft + 20).attr, 0x1E);
  EXPECT_EQ(shown[0].at(kTop + 1, kLeft + 20).attr, 0x30);
  EXPECT_EQ(shown[1].at(kTop, kLeft + 20).attr, 0x30);
  EXPECT_EQ(shown[1].at(kTop + 1, kLeft + 20).attr, 0x1E);
  EXPECT_TRUE(shown[0].cursor.visible);
}

TEST_F(FormTest, CursorShownWhileEditingAndVisibilityRestoredAfter) {
  kit.hide_cursor();
  Form form(kit, 0x30, 0x30);
  define_three(form);
  bool visible_while_waiting = false;
  display.on_wait([&](const Screen& s) { visible_while_waiting = s.cursor.visible; });
  display.press('a');
  display.press(key::esc);
  form.read();
  EXPECT_TRUE(visible_while_waiting);
  EXPECT_FALSE(kit.screen.cursor.visible);
}

// The node prompt's field: one right-justified field of three positions.
struct JustifiedCase {
  const char* typed;  // '\r' for Enter
  // The texts handed to the check, in order; they are already moved to the right, so 7 arrives as
  // two blanks and the 7.
  std::vector<std::string> checks;
  const char* stored;
};

TEST_F(FormTest, RightJustifiedField) {
  // In 1234 the 3 fills the field and 123 is checked; the 4 then overtypes the 1 at the first
  // position, and Enter checks and stores 423. A blank inside the text, as in 4 2, stays where it
  // is.
  const JustifiedCase cases[] = {
      {"7\r", {"  7"}, "  7"},
      {"42\r", {" 42"}, " 42"},
      {"\r", {"   "}, "   "},
      // Typing the third position leaves the field for itself (the check runs)
      // and the cursor starts again on its first position.
      {"123\r", {"123", "123"}, "123"},
      {"1234\r", {"123", "423"}, "423"},
      {"4 2\r", {"4 2", "4 2"}, "4 2"},
  };
  for (const JustifiedCase& c : cases) {
    SCOPED_TRACE(c.typed);
    ScriptedDisplay d;
    Kit k(d);
    ASSERT_TRUE(k.windows.open(6, 19, 8, 59, frame::double_line, 0x30, 0x30));
    char node[4] = "   ";
    std::vector<std::string> checks;
    Form form(k, 0x30, 0x30);
    form.define({0, 34, node, sizeof node, "***", Letters::as_typed, true, true,
                 [&](std::string_view t) {
                   checks.emplace_back(t);
                   return true;
                 },
                 17});
    d.press_text(c.typed);
    EXPECT_EQ(form.read(), FormEnd::finished);
    EXPECT_EQ(checks, c.checks);
    EXPECT_STREQ(node, c.stored);
    EXPECT_EQ(k.screen.text(7, 54, 56), c.stored);
  }
}

TEST_F(FormTest, RightJustifiedSlotIsJustifiedWhenDefined) {
  char node[4] = "5  ";
  Form form(kit, 0x30, 0x30);
  // Row and column are left at their defaults, 0 and 0. define() justifies the slot itself, so the
  // caller's array changes before any key is read.
  form.define({.slot = node, .slot_size = sizeof node, .picture = "***", .right_justified = true});
  EXPECT_STREQ(node, "  5");
  EXPECT_EQ(cells(0, 0, 3), "  5");
}

TEST_F(FormTest, ErrorBoxOfARefusalServesF1ForTheField) {
  // A refusing check that shows the kit's error box: F1 pressed there sees the
  // field's category, and the box's key does not reach the form.
  std::vector<int> help_seen;
  // Logs the category in force at the moment F1 is pressed: 2 is the field's, 1 would be the one
  // set before the form.
  kit.keys.add_hot_key(key::f1, [&] { help_seen.push_back(kit.windows.help_category()); });
  kit.windows.set_help_category(1);
  Form form(kit, 0x30, 0x30);
  form.define({0, 20, first, sizeof first, "***************", Letters::as_typed, false, true,
               [&](std::string_view) {
                 // The box waits for its own keys inside this check, so it takes F1 and x from the
                 // queue before the form reads on and gets Esc.
                 kit.error_box("No");
                 return false;
               },
               2});
  display.press(key::tab);
  display.press(key::f1);
  display.press('x');  // closes the box
  display.press(key::esc);
  EXPECT_EQ(form.read(), FormEnd::escaped);
  EXPECT_EQ(help_seen, (std::vector<int>{2}));
  EXPECT_EQ(display.error_texts, (std::vector<std::string>{"No"}));
  EXPECT_STREQ(first, "Glean          ");
}

}  // namespace
}  // namespace glean
