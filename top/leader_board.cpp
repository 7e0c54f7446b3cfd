/*
 * Answers a board query with ranked rows, and holds the table of lists and the named periods such
 * a query is made from. Counting lists start as SQL templates: query_board picks the tallies or
 * the single transfers as the source, puts the filter text in, binds the values and reads the rows
 * in rank order. The newest uploads take another path, through newest_uploads, and carry no
 * counts. The numbers make_filters hands out must match what query_board binds afterwards, so the
 * two change together.
 */
#include "top/leader_board.h"

#include <cmath>

#include "top/tallies.h"
#include "top/uploads.h"

namespace glean {
namespace {

// How each list is counted: which rows are grouped by what (the filters go
// at %), with the name columns joined to the groups.
struct ListQuery {
  ListKind kind;
  const char* select;     // the name columns, the count, the mean
  // Both sources open inside a parenthesis that query_board writes and close it themselves as g,
  // with the group key k and the count n. Each holds one % after a WHERE condition, since every
  // filter begins with AND; hence the WHERE 1 where nothing else is asked.
  const char* tallies;    // grouped from the tallies
  const char* transfers;  // grouped from the transfers themselves (@rows, below)
  const char* order;      // ties
  // How many leading result columns are names; the count and the mean follow them.
  size_t names;
};

// The mean from the tallies divides summed speeds by summed counts, so larger groups weigh more:
// 3000 over 2 and 1000 over 1 give 4000 / 3, rounded to 1333, not the 1250 of averaging both
// means. The 1.0 keeps the division from being an integer one, and a group without speeds gets
// NULL.
constexpr ListQuery kQueries[] = {
    {ListKind::leechers, "SELECT c.first_name, c.last_name, g.n, NULL",
     "SELECT item AS k, sum(transfers) AS n FROM tallies WHERE list = 1%GROUP BY item) AS g "
     "JOIN callers AS c ON c.id = g.k",
     "SELECT caller_id AS k, count(*) AS n FROM @rows WHERE direction = 'D'%"
     "GROUP BY caller_id) AS g JOIN callers AS c ON c.id = g.k",
     "c.first_name, c.last_name", 2},
    {ListKind::uploaders, "SELECT c.first_name, c.last_name, g.n, NULL",
     "SELECT item AS k, sum(transfers) AS n FROM tallies WHERE list = 2%GROUP BY item) AS g "
     "JOIN callers AS c ON c.id = g.k",
     "SELECT caller_id AS k, count(*) AS n FROM @rows WHERE direction = 'U'%"
     "GROUP BY caller_id) AS g JOIN callers AS c ON c.id = g.k",
     "c.first_name, c.last_name", 2},
    {ListKind::files, "SELECT f.name, g.n, NULL",
     "SELECT item AS k, sum(transfers) AS n FROM tallies WHERE list = 3%GROUP BY item) AS g "
     "JOIN files AS f ON f.id = g.k",
     "SELECT file_id AS k, count(*) AS n FROM @rows WHERE direction = 'D'%"
     "GROUP BY file_id) AS g JOIN files AS f ON f.id = g.k",
     "f.name", 1},
    {ListKind::protocols, "SELECT p.name, g.n, g.mean",
     "SELECT item AS k, sum(transfers) AS n, CASE WHEN sum(cps_count) > 0 THEN "
     "round(1.0 * sum(cps_sum) / sum(cps_count)) END AS mean FROM tallies WHERE list = 4%"
     "GROUP BY item) AS g JOIN protocols AS p ON p.id = g.k",
     "SELECT protocol_id AS k, count(*) AS n, round(avg(cps)) AS mean FROM @rows WHERE 1%"
     "GROUP BY protocol_id) AS g JOIN protocols AS p ON p.id = g.k",
     "p.name", 1},
    {ListKind::nodes, "SELECT g.k, g.n, NULL",
     "SELECT node AS k, sum(transfers) AS n FROM tallies WHERE list = 5%GROUP BY node) AS g",
     "SELECT node AS k, count(*) AS n FROM @rows WHERE 1%GROUP BY node) AS g", "g.k", 1},
};

const ListQuery& query_of(ListKind kind) {
  for (const ListQuery& q : kQueries)
    if (q.kind == kind) return q;
  // Not reached for new_uploads, which has no entry above: query_board turns it away before asking
  // here.
  return kQueries[0];
}

// Moves next past the numbers it used: n = 3 with next = 4 gives "?4, ?5, ?6" and leaves next at
// 7.
std::string placeholders(size_t n, int& next) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ", ";
    out += '?';
    out += std::to_string(next++);
  }
  return out;
}

// Goes through all callers, because membership is decided by in_sysop_set on the names and not by
// SQL.
std::vector<int64_t> sysop_callers(Database& db, const SysopSet& sysops) {
  std::vector<int64_t> ids;
  Statement callers(db, "SELECT id, first_name, last_name FROM callers");
  while (callers.step())
    if (in_sysop_set(sysops, callers.text(1), callers.text(2))) ids.push_back(callers.integer(0));
  return ids;
}

// The parameters of a board's filters, numbered in the order they appear.
struct Filters {
  // Starts with a space, and each filter ends with one, so the text fits between the condition
  // before % and the GROUP BY after it.
  std::string text = " ";
  int next = 1;
  // The first parameter number of each filter; 0 means the filter is absent and nothing may be
  // bound for it.
  int from_at = 0, nodes_at = 0, sysops_at = 0, limit_at = 0;
  std::vector<int64_t> sysop_ids;
};

// With a period and two nodes on the tallies, the days are ?1 and ?2, the nodes ?3 and ?4, and the
// limit ?5. The limit comes last because its number depends on all filters before it.
Filters make_filters(const BoardQuery& q, bool from_tallies, const std::vector<int64_t>& ids) {
  Filters f;
  if (!q.with_local) f.text += "AND local = 0 ";
  if (q.period.from) {
    f.from_at = f.next;
    f.next += 2;
    const std::string at = std::to_string(f.from_at), to = std::to_string(f.from_at + 1);
    // Both ends count. A row whose day is NULL is never between them, so it shows only on boards
    // without a period.
    f.text += "AND day BETWEEN ?" + at + " AND ?" + to + " ";
  }
  if (!q.nodes.empty()) {
    f.nodes_at = f.next;
    // The stored transfers have their node through their log.
    f.text += from_tallies ? "AND node IN (" + placeholders(q.nodes.size(), f.next) + ") "
                           : "AND log_id IN (SELECT id FROM logs WHERE node IN (" +
                                 placeholders(q.nodes.size(), f.next) + ")) ";
  }
  if (!q.with_sysop && from_tallies) f.text += "AND sysop = 0 ";
  if (!q.with_sysop && !from_tallies && !ids.empty()) {
    f.sysops_at = f.next;
    f.text += "AND caller_id NOT IN (" + placeholders(ids.size(), f.next) + ") ";
    f.sysop_ids = ids;
  }
  f.limit_at = f.next;
  return f;
}

}  // namespace

// Built on the first call and kept until the program ends, so the pointers and references handed
// out below stay valid. The columns follow the order of BoardRow: rank, names, then the count and
// mean where the list has them.
const std::vector<ListInfo>& list_infos() {
  static const std::vector<ListInfo> kLists = {
      {ListKind::leechers, "leechers", {"rank", "first_name", "last_name", "transfers"}},
      {ListKind::uploaders, "uploaders", {"rank", "first_name", "last_name", "transfers"}},
      {ListKind::files, "files", {"rank", "file", "transfers"}},
      {ListKind::protocols, "protocols", {"rank", "protocol", "transfers", "mean_cps"}},
      {ListKind::nodes, "nodes", {"rank", "node", "transfers"}},
      {ListKind::new_uploads,
       "new-uploads",
       {"rank", "date", "time", "node", "first_name", "last_name", "file"}},
  };
  return kLists;
}

// Exact match only; an unknown name gives nullptr, which the caller has to check.
const ListInfo* find_list(std::string_view name) {
  for (const ListInfo& info : list_infos())
    if (info.name == name) return &info;
  return nullptr;
}

const ListInfo& list_info(ListKind kind) {
  for (const ListInfo& info : list_infos())
    if (info.kind == kind) return info;
  return list_infos().front();
}

std::optional<Period> named_period(std::string_view name, Day today) {
  const CivilDate now = civil_from_day(today);
  if (name == "all") return Period{std::nullopt, std::nullopt, "all time"};
  if (name == "today") return Period{today, today, "today"};
  if (name == "yesterday") return Period{today - 1, today - 1, "yesterday"};
  // Both ends are included, so six days back makes seven: today = 100 gives 94 to 100.
  if (name == "week") return Period{today - 6, today, "the last 7 days"};
  if (name == "month") return Period{day_from_civil({now.year, now.month, 1}), today, "this month"};
  if (name == "year") return Period{day_from_civil({now.year, 1, 1}), today, "this year"};
  return std::nullopt;
}

Period date_range(Day from, Day to) {
  return Period{from, to, board_date(from) + " to " + board_date(to)};
}

namespace {

// Ranks run from 1 in the order newest_uploads returns. An upload without a day keeps an empty
// date, so the names still line up with the list's columns.
std::vector<BoardRow> new_uploads(Database& db, const BoardQuery& query) {
  UploadFilter filter;
  filter.from = query.period.from;
  filter.to = query.period.to;
  filter.nodes = query.nodes;
  filter.sysops = make_sysop_set(query.sysops);
  filter.with_sysop = query.with_sysop;
  filter.with_local = query.with_local;
  std::vector<BoardRow> rows;
  for (Upload& u : newest_uploads(db, filter, query.top)) {
    BoardRow row;
    row.rank = static_cast<int64_t>(rows.size()) + 1;
    row.names = {u.day ? iso_date(*u.day) : std::string(),
                 upload_time_text(u.time),
                 std::move(u.node),
                 std::move(u.first_name),
                 std::move(u.last_name),
                 std::move(u.file)};
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

std::vector<BoardRow> query_board(Database& db, const BoardQuery& query) {
  if (query.kind == ListKind::new_uploads) return new_uploads(db, query);
  const ListQuery& list = query_of(query.kind);
  const SysopSet sysops = make_sysop_set(query.sysops);
  // The tallies count the SysOps the store marked; other ones need the
  // transfers themselves.
  const bool from_tallies = query.with_sysop || stored_sysop_set(db) == sysops;
  const Filters f = make_filters(query, from_tallies,
                                 from_tallies ? std::vector<int64_t>{} : sysop_callers(db, sysops));
  // Only placeholders go into the text; every value is bound.
  std::string grouped = from_tallies ? list.tallies : list.transfers;
  // Replaces the first % only, and would throw if a template had none.
  grouped.replace(grouped.find('%'), 1, f.text);
  // The stored rows (the filters name day, local and caller_id, as in the
  // tallies), with their log's node for the list of nodes.
  if (const size_t at = grouped.find("@rows"); at != std::string::npos)
    grouped.replace(at, 5,
                    query.kind == ListKind::nodes
                        ? "transfer_rows JOIN logs ON logs.id = transfer_rows.log_id"
                        : "transfer_rows");
  // Equal counts are ordered by name, so the limit cuts ties the same way each time.
  const std::string sql = std::string(list.select) + " FROM (" + grouped + " ORDER BY g.n DESC, " +
                          list.order + " LIMIT ?" + std::to_string(f.limit_at);
  Statement s(db, sql.c_str());
  if (query.period.from) {
    // A period with a start but no end is that single day.
    const Day from = *query.period.from, to = query.period.to.value_or(from);
    s.bind(f.from_at, int64_t{from}).bind(f.from_at + 1, int64_t{to});
  }
  for (size_t i = 0; i < query.nodes.size(); ++i)
    s.bind(f.nodes_at + static_cast<int>(i), query.nodes[i]);
  for (size_t i = 0; i < f.sysop_ids.size(); ++i)
    s.bind(f.sysops_at + static_cast<int>(i), f.sysop_ids[i]);
  s.bind(f.limit_at, query.top);

  std::vector<BoardRow> rows;
  while (s.step()) {
    BoardRow row;
    // The rank is the position: two callers with equal counts get 1 and 2, not a shared place.
    row.rank = static_cast<int64_t>(rows.size()) + 1;
    for (size_t i = 0; i < list.names; ++i) row.names.emplace_back(s.text(static_cast<int>(i)));
    const int n = static_cast<int>(list.names);
    row.transfers = s.integer(n);
    // For protocols the name is column 0, the count 1 and the mean 2; a NULL mean leaves mean_cps
    // unset.
    if (!s.is_null(n + 1)) row.mean_cps = std::llround(s.real(n + 1));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace glean
