/*
 * Gathers what a list covers from the query and the store, then looks through the nodes' records
 * for the board's name.
 */
#include "top/board_cover.h"

#include "common/dos/fixed_text.h"
#include "common/record/node_config.h"
#include "top/importer.h"
#include "top/tally_counts.h"

namespace glean {
std::vector<std::string> stored_nodes(Database& db) {
  std::vector<std::string> nodes;
  Statement s(db, "SELECT DISTINCT node FROM logs ORDER BY node");
  while (s.step()) nodes.emplace_back(s.text(0));
  return nodes;
}

BoardCover board_cover(Database& db, const BoardQuery& query, Day today) {
  BoardCover cover;
  cover.period = query.period;
  cover.all_time = !query.period.from;
  // Without a start day the period takes the first and last stored days. If the store has none, it
  // stays open.
  if (cover.all_time)
    if (const std::optional<StoredDays> days = stored_days(db)) {
      cover.period.from = days->first;
      cover.period.to = days->last;
    }
  cover.as_of = today;
  cover.every_node = query.nodes.empty();
  cover.nodes = cover.every_node ? stored_nodes(db) : query.nodes;
  for (const std::string& node : cover.nodes) {
    NodeConfig config{};
    // A node whose record can't be read is passed over. The first readable one ends the search.
    if (!read_node_record(node, config).ok()) continue;
    cover.board_name = std::string(strip_trailing_blanks(field_text(config.bbs_name)));
    break;
  }
  return cover;
}

}  // namespace glean
