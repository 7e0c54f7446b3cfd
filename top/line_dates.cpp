#include "top/line_dates.h"

namespace glean {
namespace {

constexpr size_t kActionColumn = 6;     // '*' here: a caller's action line
constexpr size_t kBracketColumns = 80;  // the sign-on's security bracket opens before this

}  // namespace

std::optional<Day> date_outside_brackets(std::string_view text) {
  if (!may_hold_board_date(text)) return std::nullopt;  // most lines: the first look inline
  std::optional<Day> found;
  while (!text.empty()) {
    const size_t open = text.find('[');
    if (auto day = find_board_date(text.substr(0, open))) found = day;
    if (open == std::string_view::npos) break;
    const size_t close = text.find(']', open + 1);
    if (close == std::string_view::npos) break;  // open to the end: all of it the caller's
    text.remove_prefix(close + 1);
  }
  return found;
}

std::optional<Day> board_line_date(std::string_view line) {
  if (line.size() > kActionColumn && line[kActionColumn] == '*') return std::nullopt;
  return date_outside_brackets(line);
}

std::optional<Day> sign_on_date(std::string_view line) {
  // The security bracket as the sign-on rules find it; without one, the
  // whole line after the name column.
  const size_t open = line.substr(0, kBracketColumns).find('[');
  size_t from = line.size() > kActionColumn ? kActionColumn : line.size();
  if (open != std::string_view::npos) {
    const size_t close = line.find(']', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    from = close + 1;
  }
  return date_outside_brackets(line.substr(from));
}

}  // namespace glean
