#pragma once
// The six @-code fields: the shape check of a Wildcat colour code and its
// preview line, drawn in the colour the code stands for.
#include <cstdint>
#include <optional>
#include <string_view>

namespace glean {

struct Editor;

enum class ColourField { header, heading, detail_1, detail_2, detail_3, sysop };

// The message refusing `code` (four characters: "@", background digit,
// foreground digit, "@"), or nullopt when it passes. The header and heading
// fields do not test the background digit.
std::optional<std::string_view> colour_code_problem(std::string_view code, ColourField field);

// The preview attribute of a code that passed: foreground from the third
// character, background and blink from the second (blink for 8 to F; an
// untested digit that is no hex digit stands for the value 99 with blink).
uint8_t preview_attribute(std::string_view code);

// The check routine of one colour field: refuses (false) with its message, or
// draws the field's preview line at column 40 of its row and accepts (true).
bool check_colour_code(Editor& ed, ColourField field, std::string_view code);
// The same as a check routine of the form, one for each field.
template <ColourField field>
bool check_code_of(Editor& ed, std::string_view code) {
  return check_colour_code(ed, field, code);
}

// At the start of a pass: the six checks on the record's stored codes, in the
// order header, heading, detail 1 to 3, SysOp.
void check_stored_codes(Editor& ed);

}  // namespace glean
