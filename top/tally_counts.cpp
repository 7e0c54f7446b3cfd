#include "top/tally_counts.h"

#include <algorithm>

#include "top/day_tallies.h"
#include "top/lists.h"
#include "top/tallies.h"

namespace glean {
std::vector<int64_t> sysop_callers(Database& db, const SysopSet& sysops) {
  std::vector<int64_t> ids;
  Statement callers(db, "SELECT id, first_name, last_name FROM callers");
  while (callers.step())
    if (in_sysop_set(sysops, callers.text(1), callers.text(2))) ids.push_back(callers.integer(0));
  return ids;
}

namespace {

// The conditions both ways share: local transfers and the period's days.
std::string common_filters(const BoardQuery& q, std::string_view rows, SqlParams& params) {
  std::string where;
  if (!q.with_local) where += std::string(" AND ") + std::string(rows) + "local = 0";
  if (q.period.from) {
    const std::string from = params.add(int64_t{*q.period.from});
    const std::string to = params.add(int64_t{q.period.to.value_or(*q.period.from)});
    where += " AND " + std::string(rows) + "day BETWEEN " + from + " AND " + to;
  }
  return where;
}

// The rates' sums only where the list reads them (two more sums over every
// tally of a list of callers are a third of its time).
std::string rate_sums(const TransferRule& rule, const char* sum, const char* count) {
  if (!rule.rates) return "0 AS cps_sum, 0 AS cps_count";
  return std::string(sum) + " AS cps_sum, " + count + " AS cps_count";
}

}  // namespace

TallySums sums_for(const BoardQuery& q, int list) {
  TallySums sums;
  sums.list = list;
  if (q.period.from) {
    sums.first_day = *q.period.from;
    sums.last_day = q.period.to.value_or(*q.period.from);
  }
  sums.nodes = q.nodes;
  sums.with_local = q.with_local;
  sums.with_sysop = q.with_sysop;
  return sums;
}

namespace {

std::string from_tallies(const TransferRule& rule, const BoardQuery& q, SqlParams& params) {
  // A period, or all time of some nodes of a list kept for all days across
  // nodes only: the days' counts, added up in the store's connection.
  if (q.period.from || (!q.nodes.empty() && tallied_across_nodes(rule.tally))) {
    TallySums sums = sums_for(q, rule.tally);
    if (rule.item == TallyItem::node) sums.grouping = TallyGrouping::by_node;
    return std::string("SELECT k, n, ") +
           (rule.rates ? "cps_sum, cps_count" : "0 AS cps_sum, 0 AS cps_count") + " FROM " +
           tally_sums_call(sums, params);
  }
  std::string sql = std::string("SELECT ") + (rule.item == TallyItem::node ? "node" : "item") +
                    " AS k, sum(transfers) AS n, " +
                    rate_sums(rule, "sum(cps_sum)", "sum(cps_count)") +
                    " FROM tallies WHERE list = " + params.add(int64_t{rule.tally});
  sql += common_filters(q, "", params);
  // All time: the rows for all days, of all nodes or (the list of nodes)
  // of each node.
  sql += " AND day = " + params.add(kAllDays);
  if (!q.nodes.empty())
    sql += " AND node IN (" + params.add_all(q.nodes) + ")";
  else if (tallied_across_nodes(rule.tally))
    sql += " AND node = " + params.add(std::string(kAllNodes));
  if (!q.with_sysop) sql += " AND sysop = 0";
  return sql + " GROUP BY k";
}

// From the transfers themselves: those of the period's days through their
// runs of ids (transfer_days.h), every one without a period. The SysOps are
// left out by the store's marks when they are those asked for.
std::string from_transfers(Database& db, const TransferRule& rule, const BoardQuery& q,
                           bool marked_sysops, SqlParams& params) {
  const char* item = item_column(rule.item);
  std::string sql = std::string("SELECT ") + (item ? std::string("t.") + item : "l.node") +
                    " AS k, count(*) AS n, " +
                    rate_sums(rule, "ifnull(sum(t.cps), 0)", "count(t.cps)") + " FROM ";
  if (q.period.from) {
    const std::string from = params.add(int64_t{*q.period.from});
    const std::string to = params.add(int64_t{q.period.to.value_or(*q.period.from)});
    // The days' runs first, each a range of rows (CROSS JOIN keeps that
    // order; '+' keeps SQLite from making an index of the rows' columns
    // for the query instead).
    sql += "transfer_days AS d CROSS JOIN transfer_rows AS t ON t.id BETWEEN d.first_id AND ";
    sql += "d.last_id JOIN logs AS l ON l.id = t.log_id WHERE d.day BETWEEN " + from + " AND " + to;
    sql += " AND " + rule_condition(rule, "+t");
    if (!q.with_local) sql += " AND +t.local = 0";
  } else {
    sql +=
        "transfer_rows AS t JOIN logs AS l ON l.id = t.log_id WHERE " + rule_condition(rule, "t");
    sql += common_filters(q, "t.", params);
  }
  if (!q.nodes.empty()) sql += " AND l.node IN (" + params.add_all(q.nodes) + ")";
  if (!q.with_sysop && marked_sysops)
    sql += " AND t.caller_id NOT IN (SELECT id FROM callers WHERE sysop <> 0)";
  std::vector<int64_t> ids;
  if (!q.with_sysop && !marked_sysops) ids = sysop_callers(db, make_sysop_set(q.sysops));
  if (!q.with_hidden && rule.item != TallyItem::caller) {
    const std::vector<int64_t> hidden = hidden_callers(db, q.names);
    ids.insert(ids.end(), hidden.begin(), hidden.end());
  }
  if (!ids.empty()) sql += " AND t.caller_id NOT IN (" + params.add_all(ids) + ")";
  return sql + " GROUP BY k";
}

// Whether `nodes` name every node of the stored logs.
bool holds_every_node(Database& db, const std::vector<std::string>& nodes) {
  Statement stored(db, "SELECT DISTINCT node FROM logs");
  while (stored.step())
    if (std::find(nodes.begin(), nodes.end(), stored.text(0)) == nodes.end()) return false;
  return true;
}

// Whether the store's ids all fit the items of the tallies by caller
// (by_caller_item): its callers below 2^31, its files and protocols below
// 2^32.
bool ids_fit_by_caller_tallies(Database& db) {
  Statement most(db,
                 "SELECT ifnull((SELECT max(id) FROM callers), 0), ifnull((SELECT max(id) FROM "
                 "files), 0), ifnull((SELECT max(id) FROM protocols), 0)");
  return most.step() && most.integer(0) < kByCallerIdLimit && most.integer(1) < kItemIdLimit &&
         most.integer(2) < kItemIdLimit;
}

// The tallies of `rule` less the transfers of the callers `out`, which the
// tallies by caller of the query's days hold (every day for all time).
std::string without_callers(const TransferRule& rule, const BoardQuery& q,
                            const std::vector<int64_t>& out, SqlParams& params) {
  const std::string all = from_tallies(rule, q, params);
  const bool by_node = rule.item == TallyItem::node;
  // Their entries, by node or by the item in an entry's lower 32 bits.
  TallySums sums = sums_for(q, by_caller_tally(rule.tally));
  sums.grouping = by_node ? TallyGrouping::by_node : TallyGrouping::by_item;
  sums.callers = out;
  sums.caller_shift = by_node ? 0 : 32;
  const std::string theirs = std::string("SELECT ") + (by_node ? "k" : "k & 4294967295") +
                             " AS k, sum(n) AS n, sum(cps_sum) AS cps_sum, sum(cps_count) AS "
                             "cps_count FROM " +
                             tally_sums_call(sums, params) + " GROUP BY 1";
  return "SELECT a.k AS k, a.n - ifnull(b.n, 0) AS n, a.cps_sum - ifnull(b.cps_sum, 0) AS "
         "cps_sum, a.cps_count - ifnull(b.cps_count, 0) AS cps_count FROM (" +
         all + ") AS a LEFT JOIN (" + theirs + ") AS b ON b.k = a.k WHERE a.n > ifnull(b.n, 0)";
}

}  // namespace

std::string tally_counts_sql(Database& db, const TransferRule& rule, const BoardQuery& asked,
                             SqlParams& params) {
  // Nodes asked that are every node stored are all nodes: the tallies for
  // all days of all nodes serve them (one node's all time is added up from
  // its days).
  BoardQuery query = asked;
  if (!query.nodes.empty() && holds_every_node(db, query.nodes)) query.nodes.clear();
  // The tallies count the SysOps the store marked; other ones need the
  // transfers themselves. Hidden callers are taken off the tallies of files,
  // protocols and nodes through their tallies by caller (the lists of
  // callers leave them out themselves).
  const bool marked = stored_sysop_set(db) == make_sysop_set(query.sysops);
  if (!query.with_sysop && !marked) return from_transfers(db, rule, query, marked, params);
  if (query.with_hidden || query.names.hidden.empty() || rule.item == TallyItem::caller)
    return from_tallies(rule, query, params);
  const std::vector<int64_t> hidden = hidden_callers(db, query.names);
  if (hidden.empty()) return from_tallies(rule, query, params);
  // The tallies by caller hold the callers that the store's rules hide.
  if (!same_rules(query.names, stored_name_rules(db)) || !ids_fit_by_caller_tallies(db))
    return from_transfers(db, rule, query, marked, params);
  return without_callers(rule, query, hidden, params);
}

std::optional<StoredDays> stored_days(Database& db) {
  // The runs of every dated transfer by day (transfer_days.h), in the
  // order of their day.
  Statement days(db, "SELECT min(day), max(day) FROM transfer_days");
  if (!days.step() || days.is_null(0)) return std::nullopt;
  return StoredDays{static_cast<Day>(days.integer(0)), static_cast<Day>(days.integer(1))};
}

}  // namespace glean
