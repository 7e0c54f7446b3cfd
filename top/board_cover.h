#pragma once
// What a list covers, for an output to say so: its period with its days, the
// as-of date, the nodes and the board's name. Read by show's formats and by
// every output that labels a list.
#include <optional>
#include <string>
#include <vector>

#include "top/list_query.h"
#include "top/sqlite_db.h"

namespace glean {

struct BoardCover {
  Period period;                          // its days: for all time, the first and last stored
  bool all_time = false;                  // undated transfers too
  Day as_of = 0;                          // the date taken for today
  std::vector<std::string> nodes;         // the nodes asked for, or every node stored
  bool every_node = true;                 // no nodes asked for
  std::optional<std::string> board_name;  // from the first of the nodes with a record
  // A list of calls over a store made before calls were kept: the first day
  // from which every call is stored, when the period starts before it.
  std::optional<Day> calls_known_from;
};

BoardCover board_cover(Database& db, const BoardQuery& query, Day today);

// The nodes whose logs the store has read, in order.
std::vector<std::string> stored_nodes(Database& db);

}  // namespace glean
