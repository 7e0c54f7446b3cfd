#include "editor/colour_codes.h"

#include <iterator>

#include "editor/editor.h"

namespace glean {
namespace {

// Each member: its record slot, the row of its preview line, the preview text
// and whether the background digit is tested.
struct Member {
  char* (*slot)(NodeConfig&);
  int row;
  std::string_view preview;
  bool tests_background;
};

constexpr int kPreviewCol = 40;

constexpr Member kMembers[] = {
    {[](NodeConfig& c) { return c.header_code; }, 8, "    This is the Header Color     ", false},
    {[](NodeConfig& c) { return c.heading_code; }, 9, "  This is the Heading Line Color ", false},
    {[](NodeConfig& c) { return c.detail_code_1; }, 10, " This is the Detail Line 1 Color ", true},
    {[](NodeConfig& c) { return c.detail_code_2; }, 11, " This is the Detail Line 2 Color ", true},
    {[](NodeConfig& c) { return c.detail_code_3; }, 12, " This is the Detail Line 3 Color ", true},
    {[](NodeConfig& c) { return c.sysop_code; }, 13, "  This is the SysOp Name Color   ", true},
};

const Member& member(ColourField field) { return kMembers[static_cast<int>(field)]; }

// The i-th character of the code; a shorter text reads as NULs.
char at(std::string_view code, size_t i) { return i < code.size() ? code[i] : '\0'; }

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

int hex_value(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

constexpr uint8_t kBlink = 0x80;
constexpr uint8_t kBadBackground = 99;

}  // namespace

std::optional<std::string_view> colour_code_problem(std::string_view code, ColourField field) {
  if (at(code, 0) != '@' || at(code, 3) != '@')
    return "Wildcat @ codes must begin and end with @ symbols";
  if (member(field).tests_background && !is_hex_digit(at(code, 1)))
    return "Background color must range from 0 thru 9 or A thru F ";
  return std::nullopt;
}

uint8_t preview_attribute(std::string_view code) {
  const char x = at(code, 1), y = at(code, 2);
  uint8_t background = kBadBackground;
  bool blink = true;
  if (is_hex_digit(x)) {
    const int value = hex_value(x);
    blink = value >= 8;
    background = static_cast<uint8_t>((value & 7) * 16);
  }
  // A to F name 10 to 15; anything else is read as one decimal digit (0 when it
  // is none).
  const uint8_t foreground = (y >= 'A' && y <= 'F')   ? hex_value(y)
                             : (y >= '0' && y <= '9') ? y - '0'
                                                      : 0;
  return static_cast<uint8_t>(foreground | background | (blink ? kBlink : 0));
}

bool check_colour_code(Editor& ed, ColourField field, std::string_view code) {
  if (const auto problem = colour_code_problem(code, field)) {
    ed.kit.error_box(*problem);
    return false;
  }
  const Member& m = member(field);
  ed.kit.windows.print_at(m.row, kPreviewCol, m.preview, preview_attribute(code));
  return true;
}

void check_stored_codes(Editor& ed) {
  for (size_t i = 0; i < std::size(kMembers); ++i) {
    // The stored code's four characters (its slot holds six bytes).
    const std::string_view code(kMembers[i].slot(ed.config), 4);
    check_colour_code(ed, static_cast<ColourField>(i), code);
  }
}

}  // namespace glean
