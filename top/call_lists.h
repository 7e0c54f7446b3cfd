#pragma once
// The lists of calls (a call is a sign-on line, call_row.h): callers (most
// calls), last-callers (the latest calls, newest first), hours (calls per
// hour of the day, with a bar), days (per day: calls, callers, downloads,
// uploads; the latest first) and new-callers (callers whose first stored
// call falls in the period, the latest first). Local calls, the SysOps and
// hidden callers are left out as the query says; merged callers count as
// one; a call without a caller's name (hung up at the name prompt) counts in
// hours and days only.
#include <vector>

#include "top/lists.h"

namespace glean {

std::vector<ListRow> callers_rows(Database& db, const ListInfo& list, const BoardQuery& query);
std::vector<ListRow> last_callers_rows(Database& db, const ListInfo& list, const BoardQuery& query);
std::vector<ListRow> hours_rows(Database& db, const ListInfo& list, const BoardQuery& query);
std::vector<ListRow> days_rows(Database& db, const ListInfo& list, const BoardQuery& query);
std::vector<ListRow> new_callers_rows(Database& db, const ListInfo& list, const BoardQuery& query);

// Whether `list` is one of these.
bool is_call_list(const ListInfo& list);

// The longest bar of the hours, in blocks (within 79 columns in the text
// table and the bulletin).
constexpr int64_t kHourBarWidth = 40;

}  // namespace glean
