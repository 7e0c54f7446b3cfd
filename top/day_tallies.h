#pragma once
// The tallies of each day: per list, day and node a row of table
// day_tallies or a few (its parts), its counts in one value (day_counts.h).
// An import adds its day's counts to the last part while that is small (read,
// added up, written again), else to a new part; the lists add the parts up,
// through two tables of the store's connection:
//
//   tally_sums(list, first_day, last_day, nodes, with_local, with_sysop,
//              grouping, callers, caller_shift)
//     columns k, n, cps_sum, cps_count, day: the counts of the days
//     first_day..last_day added up by item (grouping 0: k the item, day
//     the first day it has counts), by node (1: k the node), or by day and
//     item (2: k the item, day the day); `nodes` is the nodes' ids one a
//     line, '' for every node; local transfers (or calls) only with
//     with_local, the SysOps' only with with_sysop; only the entries of the
//     callers `callers` (their ids one a line; '' for every entry) when it
//     is not '', an entry's caller its item's bits from caller_shift on.
//   day_tally_rows
//     columns list, item, day, node, local, sysop, transfers, cps_sum,
//     cps_count: a row per entry, as a table of rows would hold them (its
//     list and days are read through the key, the other conditions are
//     SQLite's).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "top/day_counts.h"
#include "top/sql_params.h"
#include "top/sqlite_db.h"

namespace glean {

// Makes the two tables above known to connection `db`.
void add_day_tally_tables(sqlite3* db);

// Adds counts to the stored ones of a list, day and node, in the
// transaction in hand.
class DayTallyWriter {
 public:
  explicit DayTallyWriter(Database& db);
  // `counts` in count_before() order, each key once.
  void add(int list, int64_t day, std::string_view node, const std::vector<DayCount>& counts);

 private:
  Database& db_;
  Statement last_, read_, put_;
};

// How tally_sums adds its entries up (its argument `grouping`).
enum class TallyGrouping : int64_t { by_item = 0, by_node = 1, by_day_and_item = 2 };

// The arguments of one use of tally_sums.
struct TallySums {
  int list = 0;
  int64_t first_day = INT64_MIN, last_day = INT64_MAX;  // both included
  std::vector<std::string> nodes;                       // none: every node
  bool with_local = false, with_sysop = false;
  TallyGrouping grouping = TallyGrouping::by_item;
  std::vector<int64_t> callers;  // none: every entry
  int caller_shift = 0;
};

// "tally_sums(?, ...)" for `sums`, its values in `params`: what a list's
// statement reads FROM.
std::string tally_sums_call(const TallySums& sums, SqlParams& params);

// Removes the day tallies of the lists `lists` (every list when empty).
void clear_day_tallies(Database& db, const std::vector<int>& lists);

}  // namespace glean
