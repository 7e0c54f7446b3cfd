#pragma once
// Calendar dates as day numbers (days since 1970-01-01), so periods are plain
// ranges. The board writes MM/DD/YY or MM-DD-YY with a two-digit year: 80-99
// are 19xx, 00-79 are 20xx.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glean {

using Day = int32_t;

struct CivilDate {
  int year, month, day;
};

Day day_from_civil(CivilDate date);
CivilDate civil_from_day(Day day);

// A real calendar date (month 1-12, the day within its month)?
bool valid_date(CivilDate date);

// 1980-2079 from a two-digit year.
int full_year(int two_digit_year);

// The last board date (MM/DD/YY or MM-DD-YY, the same separator twice, no
// digit right before or after) in `line`; nothing when there is none.
std::optional<Day> find_board_date(std::string_view line);

// A date on a command line: YYYY-MM-DD, or the board's MM/DD/YY or MM-DD-YY.
std::optional<Day> parse_date_argument(std::string_view text);

// "YYYY-MM-DD" and the board's "MM/DD/YY".
std::string iso_date(Day day);
// The same into `out` (room for 10), without printf: the length written.
size_t format_iso_date(Day day, char* out);
std::string board_date(Day day);

// Today in local time.
Day local_today();

}  // namespace glean
