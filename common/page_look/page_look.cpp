/*
 * Assembles the fixed text of a display page: header, title, SysOp and credit lines, and the
 * colour code for a detail line. Each builder fills a LineBuilder and copies its view into a
 * std::string before that builder is gone. The SysOp line is made first and handed to
 * build_credit_line.
 */
#include "common/page_look/page_look.h"

#include "common/dos/fixed_text.h"
#include "common/page_look/line_builder.h"

namespace glean {
namespace {

// Colour codes count too: a 4-character code, 8 for "  SysOp ", names of at most 15 + 1 + 25 and
// the closing "@07@" make 57, which fits.
constexpr size_t kSysopLineMax = 59;
constexpr std::string_view kLineEnd = "@07@\n";
constexpr std::string_view kLeechTitle = "       The List of Leechings for";
constexpr std::string_view kCredit = "@08@ COPPERPOTS SOFTWORKS (555) 555-0147   ";

// Box bytes (code page 437).
constexpr char kDoubleTopLeft = '\xC9', kDoubleTopRight = '\xBB', kDoubleBottomLeft = '\xC8',
               kDoubleBottomRight = '\xBC', kDoubleHorizontal = '\xCD', kDoubleVertical = '\xBA';

void add_box_edge(std::string& out, std::string_view colour, char left, char right) {
  LineBuilder line;
  line.add(kPageIndent).add(colour).add(left);
  for (size_t i = 0; i < kTitleWidth; ++i) line.add(kDoubleHorizontal);
  line.add(right).add(kLineEnd);
  out += line.view();
}

}  // namespace

std::string leech_list_title(std::string_view bbs_name, std::string_view date) {
  LineBuilder line;
  // Fills the box exactly: 32 + 25 + 7 + 8 + 2 = 74, which is kTitleWidth.
  line.add(kLeechTitle).right(bbs_name, 25).add(" as of ").right(date, 8).add("  ");
  return std::string(line.view());
}

std::string build_page_header(std::string_view header_code, std::string_view title,
                              std::string_view heading_code, std::string_view heading) {
  std::string out(kClearScreen);
  add_box_edge(out, header_code, kDoubleTopLeft, kDoubleTopRight);
  LineBuilder line;
  line.add(kPageIndent).add(header_code).add(kDoubleVertical).left(title, kTitleWidth);
  line.add(kDoubleVertical).add(kLineEnd);
  out += line.view();
  add_box_edge(out, header_code, kDoubleBottomLeft, kDoubleBottomRight);
  // The builder still holds the title line, which would otherwise be written a second time.
  line.clear();
  line.add(kPageIndent).add(heading_code).add(heading).add(kLineEnd);
  out += line.view();
  return out;
}

std::string build_sysop_line(const NodeConfig& config) {
  return build_sysop_line(config, std::string_view::npos);
}

std::string build_sysop_line(const NodeConfig& config, size_t name_room) {
  const std::string names =
      std::string(strip_trailing_blanks(field_text(config.sysop_first_name))) + ' ' +
      std::string(strip_trailing_blanks(field_text(config.sysop_last_name)));
  LineBuilder line;
  // Only the names are cut, so the colour end still follows: "Glean Roller" with room for 8 gives
  // "Glean Ro".
  line.add(field_text(config.sysop_code))
      .add("  SysOp ")
      .add(std::string_view(names).substr(0, name_room))
      .add(kColourEnd);
  return std::string(line.view());
}

std::string build_credit_line(std::string_view sysop_line) {
  LineBuilder line;
  line.add(kCredit).add(sysop_line.substr(0, kSysopLineMax)).add(" \n");
  return std::string(line.view());
}

std::string_view detail_colour(const NodeConfig& config, size_t n) {
  switch (n % 3) {
    case 0: return field_text(config.detail_code_1);
    case 1: return field_text(config.detail_code_2);
    default: return field_text(config.detail_code_3);
  }
}

}  // namespace glean
