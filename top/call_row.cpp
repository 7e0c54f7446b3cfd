#include "top/call_row.h"

#include "common/log_rules/caller_lines.h"
#include "top/transfer_row.h"

namespace glean {

std::string_view CallRow::connect_speed() const { return trim_blanks(record.connect_speed.view()); }

void fill_call_row(CallRow& row, const CallerState& state, std::string_view line) {
  row.record = state.record;
  row.date = state.caller_date;
  const int32_t time = line_time(line);
  // An emulated clock may run past 23:59 (24:05): no hour of the day, so the
  // call is kept without a time rather than counted at a wrong hour.
  row.time_past_day = time >= 0 && (time / 100 > 23 || time % 100 > 59);
  row.time = row.time_past_day ? -1 : time;
  row.place.set(sign_on_place(line));
  row.local = row.connect_speed() == "local";
}

int64_t call_day(const CallRow& row) { return row.date ? *row.date : -1; }

}  // namespace glean
