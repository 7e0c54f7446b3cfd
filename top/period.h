#pragma once
// The period a list covers: a range of days, or every transfer.
#include <optional>
#include <string>
#include <string_view>

#include "top/civil_date.h"

namespace glean {

struct Period {
  std::optional<Day> from, to;  // both included; both or neither (neither: every day, undated too)
  std::string name;             // "all time", "the last 7 days", ...; empty for days given
};

// A period by name, with `today` for "today": today, yesterday, week (the
// last 7 days), month (this month up to today), year (this year up to today),
// all.
std::optional<Period> named_period(std::string_view name, Day today);
Period date_range(Day from, Day to);

// The period for a board display: its name, or its days as MM/DD/YY-MM/DD/YY.
std::string period_label(const Period& period);

}  // namespace glean
