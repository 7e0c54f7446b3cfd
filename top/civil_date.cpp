/*
 * Converts between calendar dates and day numbers, finds and parses dates in text, and writes
 * dates and the current time as text. Both parsers check digits and separators first, then the
 * calendar, and only then compute the day number, since day_from_civil itself checks nothing. The
 * functions share no state; the current time comes from the system clock at each call.
 */
#include "top/civil_date.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace glean {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int two_digits(std::string_view text, size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// MM?DD?YY at `at` with `sep` as both separators.
std::optional<Day> board_date_at(std::string_view text, size_t at, char sep) {
  // Covers the reads up to at + 7 below. The digits are tested before two_digits, which would make
  // a number of whatever characters it is given.
  if (at + 8 > text.size()) return std::nullopt;
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (!is_digit(text[at + i])) return std::nullopt;
  if (text[at + 2] != sep || text[at + 5] != sep) return std::nullopt;
  const CivilDate date{full_year(two_digits(text, at + 6)), two_digits(text, at),
                       two_digits(text, at + 3)};
  if (!valid_date(date)) return std::nullopt;
  return day_from_civil(date);
}

}  // namespace

// Howard Hinnant's days_from_civil / civil_from_days.
Day day_from_civil(CivilDate d) {
  // Years are counted from March, so a leap day falls at the end of its year and the month formula
  // needs no leap case. For 2000-03-01, era is 5 and yoe, doy and doe are 0: 5 * 146097 - 719468 =
  // 11017.
  const int y = d.year - (d.month <= 2);
  // Division rounds toward zero, so negative years are shifted first: year -1 gives era -1, not 0.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int>(doe) - 719468;
}

CivilDate civil_from_day(Day z) {
  z += 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. For day 11016, doe is 146096 and (146096 - 100
  // + 4 - 1) / 365 gives 399; the steps below then reach 2000-02-29.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int y = static_cast<int>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {y + (month <= 2), month, day};
}

bool valid_date(CivilDate d) {
  // The month has to be checked before it indexes the table.
  if (d.month < 1 || d.month > 12 || d.day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // By this rule 2000 is a leap year and 1900 is not.
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  return d.day <= kDays[d.month - 1] + (d.month == 2 && leap);
}

int full_year(int yy) { return yy >= 80 ? 1900 + yy : 2000 + yy; }

std::optional<Day> find_board_date(std::string_view line) {
  // A cheap test that spares most lines the search below.
  if (!may_hold_board_date(line)) return std::nullopt;
  // A sign-on line carries its date last, so the last date counts.
  std::optional<Day> found;
  size_t found_at = 0;
  for (const char sep : {'-', '/'}) {
    const char* p = line.data();
    const char* end = p + line.size();
    while ((p = static_cast<const char*>(std::memchr(p, sep, end - p)))) {
      // `p` as the first separator of MM?DD?YY.
      const size_t at = static_cast<size_t>(p - line.data());
      ++p;
      // The dashes are searched before the slashes, so a later pass must not replace a date that
      // stands further right. With a dashed date at column 20, a slashed one at column 5 is passed
      // over. A separator before column 2 has no room for the month.
      if (at < 2 || (found && at - 2 < found_at)) continue;
      const size_t start = at - 2;
      // A digit on either side means a longer number: "112/31/95" holds no date.
      if (start > 0 && is_digit(line[start - 1])) continue;
      if (start + 8 < line.size() && is_digit(line[start + 8])) continue;
      if (auto day = board_date_at(line, start, sep)) {
        found = day;
        found_at = start;
      }
    }
  }
  return found;
}

std::optional<Day> parse_date_argument(std::string_view text) {
  if (text.size() == 8) {
    if (auto day = board_date_at(text, 0, text[2])) return day;
    return std::nullopt;
  }
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!is_digit(text[i])) return std::nullopt;
  // The four-digit year is taken as it stands, without full_year: 19 * 100 + 96 is 1996.
  const CivilDate date{two_digits(text, 0) * 100 + two_digits(text, 2), two_digits(text, 5),
                       two_digits(text, 8)};
  if (!valid_date(date)) return std::nullopt;
  return day_from_civil(date);
}

size_t format_iso_date(Day day, char* out) {
  const CivilDate d = civil_from_day(day);
  // Keeps the year within four digits, so the text never outgrows the ten characters the caller
  // provides.
  const int year = d.year < 0 ? 0 : d.year % 10000;
  // A -1 stands for a dash. 1996-03-07 becomes 19, 96, -1, 3, -1, 7, and each other part gives two
  // digits.
  const int parts[] = {year / 100, year % 100, -1, d.month, -1, d.day};
  size_t n = 0;
  for (int part : parts) {
    if (part < 0) {
      out[n++] = '-';
      continue;
    }
    out[n++] = static_cast<char>('0' + part / 10);
    out[n++] = static_cast<char>('0' + part % 10);
  }
  return n;
}

std::string iso_date(Day day) {
  char text[16];
  return std::string(text, format_iso_date(day, text));
}

std::string board_date(Day day) {
  const CivilDate d = civil_from_day(day);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", d.month, d.day, d.year % 100);
  return text;
}

Day local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  return day_from_civil({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

std::string local_time_of_day() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const char text[] = {
      static_cast<char>('0' + local.tm_hour / 10), static_cast<char>('0' + local.tm_hour % 10), ':',
      static_cast<char>('0' + local.tm_min / 10), static_cast<char>('0' + local.tm_min % 10)};
  // The array has no closing zero, so the length has to be passed.
  return std::string(text, sizeof text);
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace glean
