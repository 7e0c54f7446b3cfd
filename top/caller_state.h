#pragma once
// What the log rules know at a point of a log: the current record (the
// caller of the latest sign-on line, the latest connection line and
// transfer), the date of that caller's sign-on and the last date seen. Kept
// with the point an import read up to, so the next import goes on from there
// as one pass over the whole log would.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/log_rules/transfer_record.h"
#include "top/civil_date.h"

namespace glean {

struct CallerState {
  TransferRecord record;
  bool signed_on = false;          // a sign-on line was seen
  std::optional<Day> caller_date;  // the sign-on's date (or the last one before it)
  std::optional<Day> last_date;    // the last date seen in the log
  // The call of the latest sign-on, whose transfers are still counted in:
  // its id in the store (none before the first sign-on of the log).
  std::optional<int64_t> open_call;
  // The day and time of the latest dated call, for the checks of the
  // board's clock (-1: none yet).
  int32_t last_call_day = -1, last_call_time = -1;
  // The date of a transfer now: its caller's, or before any sign-on the last seen.
  std::optional<Day> transfer_date() const { return signed_on ? caller_date : last_date; }
};

std::string encode_state(const CallerState& state);
// False (state unchanged) for bytes that are not an encoded state.
bool decode_state(std::string_view bytes, CallerState& state);

}  // namespace glean
