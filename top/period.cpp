/*
 * Turns a period's name or two days into an inclusive range, and labels it for display: an empty
 * name makes the label spell out the days.
 */
#include "top/period.h"

namespace glean {

std::optional<Period> named_period(std::string_view name, Day today) {
  const CivilDate now = civil_from_day(today);
  if (name == "all") return Period{std::nullopt, std::nullopt, "all time"};
  if (name == "today") return Period{today, today, "today"};
  if (name == "yesterday") return Period{today - 1, today - 1, "yesterday"};
  // Both ends count: for today = 10 this covers days 4 to 10, seven in all.
  if (name == "week") return Period{today - 6, today, "the last 7 days"};
  if (name == "month") return Period{day_from_civil({now.year, now.month, 1}), today, "this month"};
  if (name == "year") return Period{day_from_civil({now.year, 1, 1}), today, "this year"};
  return std::nullopt;
}

Period date_range(Day from, Day to) { return Period{from, to, ""}; }

std::string period_label(const Period& period) {
  // Past this line `to` is read unchecked, so it must be set whenever `from` is.
  if (!period.name.empty() || !period.from) return period.name;
  return board_date(*period.from) + "-" + board_date(*period.to);
}

}  // namespace glean
