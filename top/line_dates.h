#pragma once
// Where the dates of a log come from: the board's own lines (no '*' in
// column 6: the day's heading, the node's notes) and the sign-on lines, and
// there only outside brackets, where a caller's name, place, security or
// file name stands. A caller's action line ('*' in column 6: a file viewed,
// a message read, a door's text) holds what the caller typed and never
// dates anything.
#include <optional>
#include <string_view>

#include "top/civil_date.h"

namespace glean {

// The date of a line the log rules take as `other`; nothing for a caller's
// action line.
std::optional<Day> board_line_date(std::string_view line);

// The date of a sign-on line: the last one after its bracketed security
// (the name and place before it are the caller's), outside brackets.
std::optional<Day> sign_on_date(std::string_view line);

// The last board date of `text` outside brackets ("[...]", and a '[' left
// open to the end).
std::optional<Day> date_outside_brackets(std::string_view text);

}  // namespace glean
