/*
 * For an upgraded store, tries to take back the calls of each stored log, then raises the day from
 * which calls are known past the last day of each log where that did not succeed. calls_known_from
 * reads that day back.
 */
#include "top/call_recovery.h"

#include <algorithm>
#include <vector>

#include "top/caller_state.h"
#include "top/importer.h"

namespace glean {
namespace {

// The last day a log that cannot be read again told of: the last date it
// gave, else its last dated transfer's.
std::optional<Day> last_day_of(Database& db, int64_t log_id, std::string_view state_bytes) {
  CallerState state;
  if (decode_state(state_bytes, state) && state.last_date) return state.last_date;
  Statement last(db, "SELECT max(day) FROM transfer_rows WHERE log_id = ?1");
  last.bind(1, log_id);
  if (last.step() && !last.is_null(0)) return static_cast<Day>(last.integer(0));
  return std::nullopt;
}

}  // namespace

void recover_stored_calls(Database& db) {
  struct Log {
    int64_t id;
    std::string state;
  };
  std::vector<Log> logs;
  {
    Statement q(db, "SELECT id, state FROM logs ORDER BY id");
    while (q.step()) logs.push_back({q.integer(0), std::string(q.blob(1))});
  }
  std::optional<Day> known_from;
  for (const Log& log : logs) {
    if (recover_calls(db, log.id)) continue;
    // A log that told of day 100 last leaves calls known from 101; a second one ending on 120
    // moves that to 121. A log without a dated trace changes nothing.
    if (const std::optional<Day> last = last_day_of(db, log.id, log.state))
      known_from = std::max(known_from.value_or(*last + 1), *last + 1);
  }
  if (!known_from) return;
  Statement known(db, "UPDATE calls_known SET from_day = max(from_day, ?1)");
  known.bind(1, int64_t{*known_from}).run();
}

std::optional<Day> calls_known_from(Database& db) {
  Statement q(db, "SELECT from_day FROM calls_known");
  // A negative from_day stands for no limit.
  if (!q.step() || q.integer(0) < 0) return std::nullopt;
  return static_cast<Day>(q.integer(0));
}

}  // namespace glean
