/*
 * Wraps the counts of tally_counts_sql() in a query that puts names to the items, then ranks the
 * rows. SQLite sorts them and they are ranked as they are read, except for callers under name
 * rules: those are all read first and go through count_as_named() before ranking. Building the SQL
 * text also fills the parameters, so they are bound only once it is complete.
 */
#include "top/transfer_lists.h"

#include <cmath>

#include "top/tally_counts.h"

namespace glean {
namespace {

// How the counts of an item are named: the name columns, the table joined
// for them and the order of ties.
struct ItemNames {
  TallyItem item;
  const char* names;
  const char* join;
  const char* ties;
  int columns;
};
// A node's counts carry its name as k, so it joins no table.
constexpr ItemNames kItems[] = {
    {TallyItem::caller, "c.first_name, c.last_name", " JOIN callers AS c ON c.id = g.k",
     "c.first_name, c.last_name", 2},
    {TallyItem::file, "f.name", " JOIN files AS f ON f.id = g.k", "f.name", 1},
    {TallyItem::protocol, "p.name", " JOIN protocols AS p ON p.id = g.k", "p.name", 1},
    {TallyItem::node, "g.k", "", "g.k", 1},
};

const ItemNames& names_of(TallyItem item) {
  for (const ItemNames& names : kItems)
    if (names.item == item) return names;
  return kItems[0];
}

}  // namespace

std::vector<ListRow> transfer_list_rows(Database& db, const ListInfo& list,
                                        const BoardQuery& query) {
  const TransferRule& rule = *list.transfers;
  const ItemNames& item = names_of(rule.item);
  SqlParams params;
  // CASE without ELSE gives NULL where no rates were counted, and 1.0 makes the division real: a
  // sum of 7 over 2 rates is 3.5 and rounds to 4.
  std::string sql = std::string("SELECT ") + item.names +
                    ", g.n, CASE WHEN g.cps_count > 0 THEN round(1.0 * g.cps_sum / g.cps_count) "
                    "END FROM (" +
                    tally_counts_sql(db, rule, query, params) + ") AS g" + item.join;
  // A transfer before any sign-on has a caller without a name.
  if (rule.named_caller) sql += " WHERE (c.first_name <> '' OR c.last_name <> '')";
  // Hidden and merged callers: the counts of every caller, made into the
  // list's in count_as_named().
  const bool named = rule.item == TallyItem::caller && !query.names.empty();
  // Merging callers can change the counts, so an order made here would not hold for them.
  if (!named) sql += std::string(" ORDER BY g.n DESC, ") + item.ties;
  Statement s(db, sql.c_str());
  params.bind(s);

  std::vector<ListRow> rows;
  Ranking ranking(query.top);
  if (named) {
    std::vector<CallerCounts> callers;
    while (s.step())
      callers.push_back({std::string(s.text(0)), std::string(s.text(1)), {s.integer(2)}});
    for (CallerCounts& caller :
         count_as_named(query.names, query.with_hidden, std::move(callers))) {
      const std::optional<int64_t> rank = ranking.next(caller.counts[0]);
      if (!rank) break;
      rows.push_back({*rank, std::move(caller.first), std::move(caller.last), caller.counts[0]});
    }
    return rows;
  }
  while (s.step()) {
    // The count follows the names and the mean follows the count: columns 2 and 3 for callers, 1
    // and 2 for the other items.
    const int64_t transfers = s.integer(item.columns);
    const std::optional<int64_t> rank = ranking.next(transfers);
    if (!rank) break;
    ListRow& row = rows.emplace_back();
    row.emplace_back(std::in_place_type<int64_t>, *rank);
    for (int i = 0; i < item.columns; ++i)
      row.emplace_back(std::in_place_type<std::string>, s.text(i));
    row.emplace_back(std::in_place_type<int64_t>, transfers);
    // An empty cell stands for a missing mean, so the list's rows keep one width.
    if (rule.rates && s.is_null(item.columns + 1)) row.emplace_back();
    if (rule.rates && !s.is_null(item.columns + 1))
      row.emplace_back(std::in_place_type<int64_t>, std::llround(s.real(item.columns + 1)));
  }
  return rows;
}

}  // namespace glean
