// The configuration form inside gleanset: window, labels, fields, passes, F10
// and Esc, help categories.
#include <vector>

#include "common/dos/fixed_text.h"
#include "tests/editor/editor_test_support.h"

namespace glean {
namespace {

using FormPassTest = EditorRun;

// clang-format off
const char* const kLabels[15] = {
    "B.B.S. Name ..................", "SysOp First Name..............", "SysOp Last Name...............",
    "Activity Log Drive & Path.....", "Create a Hello Screen (Y/N) ...", "Path & Name for Hello Screen..",
    "Create a Bulletin (Y/N) .......", "Path and name for Bulletin ...", "@CODE@ for header portion ....",
    "@CODE@ for heading line ......", "@CODE@ for 1st detail line ...", "@CODE@ for 2nd detail line ...",
    "@CODE@ for 3nd detail line ...", "@CODE@ for SysOp Name ........", "Add/Overlay Bulletin (A/O)....",
};
// clang-format on

std::string field_on(const Screen& s, int row) {
  return s.text(kFormTop + row, kFieldScreenCol, kFieldScreenCol + kFieldWidths[row] - 1);
}

TEST_F(FormPassTest, WindowLabelsAndFieldsOfANewNode) {
  answer_node("7");
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  const Screen* s = find_wait(form_shown);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->at(22, 77), (Cell{0xBC, 0x3F}));
  EXPECT_EQ(s->at(7, 0), (Cell{0xBA, 0x3F}));
  EXPECT_EQ(s->at(23, 79).attr, 0x08) << "shadow";
  EXPECT_EQ(s->at(23, 1).attr, 0x09) << "shadow starts two columns in";
  const std::string title = "\xdd Glean Roller v1.0 \xde";
  EXPECT_EQ(s->text(6, 28, 28 + title.size() - 1), title);
  EXPECT_EQ(s->at(6, 28).attr, 0x3F);
  const char* const values[15] = {"YOUR BBS NAME",
                                  "Glean",
                                  "Roller",
                                  "C:\\WC30",
                                  "Y",
                                  "C:\\WC30\\DISP\\HELLO9.BBS",
                                  "Y",
                                  "C:\\WC30\\DISP\\BULL99.BBS",
                                  "@78@",
                                  "@09@",
                                  "@0F@",
                                  "@09@",
                                  "@0B@",
                                  "@0C@",
                                  "O"};
  for (int row = 0; row < 15; ++row) {
    SCOPED_TRACE(row);
    // A 31-character label loses its last dot under the field.
    EXPECT_EQ(s->text(kFormTop + row, 3, 32), std::string(kLabels[row]).substr(0, 30));
    EXPECT_EQ(s->at(kFormTop + row, 3).attr, 0x30);
    std::string value = values[row];
    value.resize(kFieldWidths[row], ' ');
    EXPECT_EQ(field_on(*s, row), value);
    EXPECT_EQ(s->at(kFormTop + row, kFieldScreenCol).attr, 0x30);
    EXPECT_EQ(s->at(kFormTop + row, 1), (Cell{' ', 0x3F}));
  }
  EXPECT_EQ(s->cursor, (Cursor{kFormTop, kFieldScreenCol, true}));
}

TEST_F(FormPassTest, HelpCategoriesFollowTheCursor) {
  std::vector<int> categories;
  display.on_wait([&](const Screen& s) {
    if (form_shown(s)) categories.push_back(kit().windows.help_category());
  });
  answer_node("7");
  tab(14);
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(categories, (std::vector<int>{2, 3, 4, 5, 15, 7, 16, 6, 8, 13, 9, 10, 11, 12, 14}));
}

TEST_F(FormPassTest, AfterAnErrorBoxTheWindowCategoryHoldsUntilTheCursorMoves) {
  std::vector<int> categories;
  display.on_wait([&](const Screen& s) {
    if (form_shown(s)) categories.push_back(kit().windows.help_category());
  });
  answer_node("7");
  display.press(key::ctrl_y);
  display.press(key::tab);  // "BBS Name is Blank"
  display.press(' ');
  display.press('X');
  display.press(key::tab);
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  // Waits: field, Ctrl-Y, the box, after the box, after X, next field.
  EXPECT_EQ(categories, (std::vector<int>{2, 2, 2, 1, 1, 3}));
}

TEST_F(FormPassTest, EscEndsAtOnceWithoutSaving) {
  answer_node("7");
  display.press_text("Changed");
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(std::filesystem::file_size("GLEANSET.007"), 0u);
  EXPECT_EQ(kit().screen.cells(), Screen{}.cells());
  EXPECT_TRUE(display.error_texts.empty());
}

TEST_F(FormPassTest, EnterOnTheLastFieldStartsANewPassWithoutSaving) {
  answer_node("7");
  display.press_text("Fresh");
  tab(14);
  display.press(key::enter);  // on Add/Overlay: the pass is finished
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(std::filesystem::file_size("GLEANSET.007"), 0u);
  const Screen& again = display.waits.back();
  EXPECT_EQ(again.cursor, (Cursor{kFormTop, kFieldScreenCol, true})) << "back on the BBS name";
  EXPECT_EQ(field_on(again, 0), "FreshBBS NAME           ") << "the next pass shows the record";
}

TEST_F(FormPassTest, TypedYesNoIsShownAndStoredAsCapital) {
  answer_node("7");
  tab(4);
  display.press('n');  // Create a Hello Screen: leaves the field by itself
  display.press(key::ctrl_y);
  display.press(key::tab);  // a blank hello path passes when none is created
  display.press('y');
  display.press(key::f10);
  EXPECT_EQ(run(), 0);
  ASSERT_TRUE(find_wait(saved_message_shown));
  // The wait that took F10.
  const Screen* s = nullptr;
  for (const Screen& w : display.waits)
    if (form_shown(w) && !saved_message_shown(w)) s = &w;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(field_on(*s, 4), "N");
  EXPECT_EQ(field_on(*s, 6), "Y");
  NodeConfig saved{};
  const std::string bytes = file_bytes("GLEANSET.007");
  ASSERT_EQ(bytes.size(), sizeof saved);
  std::memcpy(&saved, bytes.data(), sizeof saved);
  EXPECT_STREQ(saved.create_hello, "N");
  EXPECT_STREQ(saved.create_bulletin, "Y");
  EXPECT_EQ(std::string(saved.hello_path), std::string(43, ' '));
}

TEST_F(FormPassTest, F10WhileAFieldIsRefusedThenEscSavesThePassStart) {
  answer_node("7");
  display.press(key::ctrl_y);
  display.press(key::f10);  // the finish refuses the blank name
  display.press(' ');
  display.press(key::esc);  // F10 was pressed in this pass: the record is saved
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(display.error_texts, (std::vector<std::string>{"BBS Name is Blank"}));
  EXPECT_EQ(file_bytes("GLEANSET.007"), record_bytes(saved_default_record("007")));
  EXPECT_NE(find_wait(saved_message_shown), nullptr);
}

TEST_F(FormPassTest, F10DuringARefusalThenEsc) {
  answer_node("7");
  display.press_text("Other Board");
  display.press(key::tab);  // to the first name
  display.press(key::ctrl_y);
  display.press(key::tab);  // "SysOp First Name Required"
  display.press(key::f10);  // answers the box and asks for the save
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(display.error_texts, (std::vector<std::string>{"SysOp First Name Required"}));
  // Esc keeps nothing typed in the pass.
  EXPECT_EQ(file_bytes("GLEANSET.007"), record_bytes(saved_default_record("007")));
}

TEST_F(FormPassTest, F10DuringARefusalThenFinishingSavesTheEdits) {
  answer_node("7");
  type_field(0, "Other Board");
  display.press(key::ctrl_y);
  display.press(key::tab);  // refused
  display.press(key::f10);  // answers the box, save requested
  display.press_text("Sam");
  display.press(key::ctrl_enter);
  EXPECT_EQ(run(), 0);
  NodeConfig expected = saved_default_record("007");
  set_field(expected.bbs_name, "Other Board" + std::string(13, ' '));
  set_field(expected.sysop_first_name, "Sam" + std::string(12, ' '));
  EXPECT_EQ(file_bytes("GLEANSET.007"), record_bytes(expected));
}

// A small letter stored in a one-letter field, then F10: the Y/N check takes
// a small "y" as it is; the add/overlay check refuses a small "a" (the finish
// stops there) until it is typed again, when it becomes "A".
TEST_F(FormPassTest, StoredSmallLetters) {
  struct Case {
    const char* name;
    char* (*slot)(NodeConfig&);
    char stored;
    std::vector<KeyCode> keys;  // after the node prompt
    std::vector<std::string> errors;
    char saved;
  };
  // clang-format off
  const Case cases[] = {
      {"small a refused until typed again", [](NodeConfig& c) { return c.add_overlay; }, 'a',
       {key::f10, ' ', 'a', key::f10},  // the box answered, "a" typed (the field is left)
       {"Enter A for add to current bulletin or O for overlay bulletin"}, 'A'},
      {"small y accepted unchanged", [](NodeConfig& c) { return c.create_hello; }, 'y',
       {key::f10}, {}, 'y'},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    NodeConfig c = saved_default_record("007");
    k.slot(c)[0] = k.stored;
    write_bytes("GLEANSET.007", record_bytes(c));
    ScriptedDisplay d;  // a run of its own
    d.press_text("7");
    d.press(key::enter);
    for (const KeyCode key : k.keys) d.press(key);
    EXPECT_EQ(run(d), 0);
    EXPECT_EQ(d.error_texts, k.errors);
    k.slot(c)[0] = k.saved;
    EXPECT_EQ(file_bytes("GLEANSET.007"), record_bytes(c));
  }
}

}  // namespace
}  // namespace glean
