// The @-code fields: their checks, preview attributes and preview lines.
#include <vector>

#include "editor/colour_codes.h"
#include "tests/editor/editor_test_support.h"

namespace glean {
namespace {

constexpr const char* kFraming = "Wildcat @ codes must begin and end with @ symbols";
constexpr const char* kBackground = "Background color must range from 0 thru 9 or A thru F ";

struct AttributeCase {
  const char* code;
  uint8_t attr;
};

TEST(ColourCodeTest, PreviewAttributes) {
  const AttributeCase cases[] = {
      {"@78@", 0x78}, {"@09@", 0x09}, {"@0F@", 0x0F}, {"@0B@", 0x0B}, {"@0C@", 0x0C},
      {"@1E@", 0x1E}, {"@C0@", 0xC0}, {"@8F@", 0x8F}, {"@F7@", 0xF7}, {"@70@", 0x70},
      {"@G1@", 0xE3},  // no hex digit: 99 in the background's place, blinking
      {"@g1@", 0xE3}, {"@1G@", 0x10}, {"@1f@", 0x10}, {"@1 @", 0x10}, {"@a9@", 0xEB},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(preview_attribute(c.code), c.attr);
  }
}

struct ProblemCase {
  const char* code;
  const char* header_and_heading;  // nullptr: accepted
  const char* detail_and_sysop;
};

TEST(ColourCodeTest, ShapeChecksPerField) {
  // clang-format off
  const ProblemCase cases[] = {
      {"@0F@", nullptr, nullptr},
      {"@C0@", nullptr, nullptr},
      {"@G1@", nullptr, kBackground},
      {"@1G@", nullptr, nullptr},
      {"@a1@", nullptr, kBackground},
      {"0F  ", kFraming, kFraming},
      {"@0F ", kFraming, kFraming},
      {" 0F@", kFraming, kFraming},
      {"    ", kFraming, kFraming},
      {std::string_view("\0\0\0\0", 4).data(), kFraming, kFraming},
      {"@G1 ", kFraming, kFraming},  // the framing is tested first
  };
  // clang-format on
  const ColourField header_fields[] = {ColourField::header, ColourField::heading};
  const ColourField detail_fields[] = {ColourField::detail_1, ColourField::detail_2,
                                       ColourField::detail_3, ColourField::sysop};
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string_view code(c.code, 4);
    for (ColourField f : header_fields) {
      const auto problem = colour_code_problem(code, f);
      EXPECT_EQ(problem.has_value(), c.header_and_heading != nullptr);
      if (problem && c.header_and_heading) {
        EXPECT_EQ(*problem, c.header_and_heading);
      }
    }
    for (ColourField f : detail_fields) {
      const auto problem = colour_code_problem(code, f);
      EXPECT_EQ(problem.has_value(), c.detail_and_sysop != nullptr);
      if (problem && c.detail_and_sysop) {
        EXPECT_EQ(*problem, c.detail_and_sysop);
      }
    }
  }
}

using ColourFormTest = EditorRun;

struct PreviewLine {
  int row;
  const char* text;
  uint8_t attr;
};

TEST_F(ColourFormTest, DefaultsPreviewInTheirColours) {
  answer_node("7");
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  const Screen* form = find_wait(form_shown);
  ASSERT_NE(form, nullptr);
  // clang-format off
  const PreviewLine lines[] = {
      {8, "    This is the Header Color     ", 0x78}, {9, "  This is the Heading Line Color ", 0x09},
      {10, " This is the Detail Line 1 Color ", 0x0F}, {11, " This is the Detail Line 2 Color ", 0x09},
      {12, " This is the Detail Line 3 Color ", 0x0B}, {13, "  This is the SysOp Name Color   ", 0x0C},
  };
  // clang-format on
  for (const PreviewLine& l : lines) {
    SCOPED_TRACE(l.row);
    EXPECT_EQ(form->text(kFormTop + l.row, kPreviewScreenCol, kPreviewScreenCol + 32), l.text);
    for (int col = kPreviewScreenCol; col <= kPreviewScreenCol + 32; ++col)
      ASSERT_EQ(form->at(kFormTop + l.row, col).attr, l.attr) << col;
    EXPECT_EQ(form->at(kFormTop + l.row, kPreviewScreenCol + 33), (Cell{' ', 0x3F}));
  }
  EXPECT_TRUE(display.error_texts.empty());
}

struct TypedCodeCase {
  int row;
  const char* typed;
  const char* message;  // nullptr: accepted
  uint8_t preview;
};

TEST_F(ColourFormTest, TypedCodesRedrawTheirPreviewOnLeavingTheField) {
  // clang-format off
  const TypedCodeCase cases[] = {
      {8, "@c0@", nullptr, 0xC0},  {9, "@C0@", nullptr, 0xC0},  {10, "@C0@", nullptr, 0xC0},
      {11, "@C0@", nullptr, 0xC0}, {12, "@C0@", nullptr, 0xC0}, {13, "@C0@", nullptr, 0xC0},
      {8, "@G1@", nullptr, 0xE3},  {9, "@G1@", nullptr, 0xE3},  {10, "@G1@", kBackground, 0x0F},
      {13, "@G1@", kBackground, 0x0C}, {11, "@1G@", nullptr, 0x10}, {12, "0F", kFraming, 0x0B},
  };
  // clang-format on
  for (const TypedCodeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " " + c.typed);
    ScriptedDisplay d;
    d.press_text("7\r");
    for (int i = 0; i < c.row; ++i) d.press(key::tab);
    d.press(key::ctrl_y);
    d.press_text(c.typed);
    if (std::string_view(c.typed).size() < 4) d.press(key::tab);
    if (c.message) d.press(' ');
    d.press(key::esc);
    EXPECT_EQ(run(d), 0);
    if (c.message)
      EXPECT_EQ(d.error_texts, (std::vector<std::string>{c.message}));
    else
      EXPECT_TRUE(d.error_texts.empty());
    // The screen at the last wait, before Esc: the preview as the check left it.
    const Screen& s = d.waits.back();
    EXPECT_EQ(s.at(kFormTop + c.row, kPreviewScreenCol).attr, c.preview);
    EXPECT_EQ(s.at(kFormTop + c.row, kPreviewScreenCol + 32).attr, c.preview);
    std::filesystem::remove("GLEANSET.007");
  }
}

TEST_F(ColourFormTest, EmptyCodesShowSixMessagesAtEveryPassUntilFinished) {
  write_bytes("GLEANSET.007", "");
  answer_node("7");
  for (int i = 0; i < 6; ++i) display.press(' ');
  // Fill the whole form with valid values, then finish with Enter on the last
  // field: the next pass checks the stored codes without a message.
  const char* values[15] = {"Board", "Glean", "Roller", "C:\\WC30", "N",    "",     "N", "",
                            "@78@",  "@09@",  "@0F@",   "@09@",     "@0B@", "@0C@", "O"};
  for (int row = 0; row < 15; ++row) type_field(row, values[row]);
  // The last field, typed full, left for the first: Shift-Tab back, Enter.
  display.press(key::shift_tab);
  display.press(key::enter);
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(display.error_texts, std::vector<std::string>(6, kFraming));
  // Before the first form was drawn the preview rows stayed empty.
  const Screen* first_form = find_wait(form_shown);
  ASSERT_NE(first_form, nullptr);
  for (int row = 8; row <= 13; ++row)
    EXPECT_EQ(first_form->at(kFormTop + row, kPreviewScreenCol), (Cell{' ', 0x3F})) << row;
  EXPECT_EQ(std::filesystem::file_size("GLEANSET.007"), 0u) << "Enter does not save";
}

TEST_F(ColourFormTest, StoredBadCodeKeepsTheOldPreviewAtTheNextPass) {
  // A stored code that fails its check shows its message at the start of the
  // pass and its preview row keeps what it showed (nothing, in a new window).
  NodeConfig c = default_node_config("007");
  std::memcpy(c.detail_code_2, "@X9@", 5);  // passes nothing in the detail fields
  write_bytes("GLEANSET.007", record_bytes(c));
  answer_node("7");
  display.press(' ');
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(display.error_texts, (std::vector<std::string>{kBackground}));
  const Screen& form = display.waits.back();
  EXPECT_EQ(form.at(kFormTop + 11, kPreviewScreenCol), (Cell{' ', 0x3F}));
  EXPECT_EQ(form.at(kFormTop + 12, kPreviewScreenCol).attr, 0x0B);
}

}  // namespace
}  // namespace glean
