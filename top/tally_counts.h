#pragma once
// How a tallied list is read from the store: its counts per item for a
// query, from the tallies (tallies.h) when the SysOps to leave out are
// those the store marked, from the transfers themselves otherwise. What the
// lists see is an SQL subquery of columns k (the item: a caller, file or
// protocol id, or the node), n (its transfers), cps_sum and cps_count (of
// the rates, where the list's rule sums them); how the counts are kept stays
// behind it.
#include <optional>
#include <string>
#include <vector>

#include "top/day_tallies.h"
#include "top/list_query.h"
#include "top/sql_params.h"
#include "top/sqlite_db.h"
#include "top/transfer_rule.h"

namespace glean {

// The tally_sums (day_tallies.h) of list `list` for a query's days (every
// day, undated ones too, for all time), nodes, local transfers (or calls)
// and SysOps.
TallySums sums_for(const BoardQuery& query, int list);

std::string tally_counts_sql(Database& db, const TransferRule& rule, const BoardQuery& query,
                             SqlParams& params);

// The store's ids of the callers whose names are in `sysops`.
std::vector<int64_t> sysop_callers(Database& db, const SysopSet& sysops);

// The first and last day of the dated transfers stored; none when there are
// none.
struct StoredDays {
  Day first, last;
};
std::optional<StoredDays> stored_days(Database& db);

}  // namespace glean
