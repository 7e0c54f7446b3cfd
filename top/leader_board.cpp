#include "top/leader_board.h"

#include <cmath>

#include "common/fixed_text.h"

namespace glean {
namespace {

// How each list is counted: which transfers, grouped by what, through which
// index (each covers its list's filters, so a board reads no table rows).
struct ListQuery {
  ListKind kind;
  const char* select;      // the name columns, the count and the mean
  const char* from;        // the grouped transfers, with their filters placed at %
  const char* order;       // ties
  size_t names;
};

constexpr ListQuery kQueries[] = {
    {ListKind::leechers, "SELECT c.first_name, c.last_name, g.n, NULL",
     "SELECT caller_id AS k, count(*) AS n FROM transfers INDEXED BY transfers_by_caller "
     "WHERE direction = 'D'%GROUP BY caller_id) AS g JOIN callers AS c ON c.id = g.k",
     "c.first_name, c.last_name", 2},
    {ListKind::uploaders, "SELECT c.first_name, c.last_name, g.n, NULL",
     "SELECT caller_id AS k, count(*) AS n FROM transfers INDEXED BY transfers_by_caller "
     "WHERE direction = 'U'%GROUP BY caller_id) AS g JOIN callers AS c ON c.id = g.k",
     "c.first_name, c.last_name", 2},
    {ListKind::files, "SELECT f.name, g.n, NULL",
     "SELECT file_id AS k, count(*) AS n FROM transfers INDEXED BY transfers_by_file "
     "WHERE direction = 'D'%GROUP BY file_id) AS g JOIN files AS f ON f.id = g.k",
     "f.name", 1},
    {ListKind::protocols, "SELECT p.name, g.n, g.mean",
     "SELECT protocol_id AS k, count(*) AS n, round(avg(cps)) AS mean FROM transfers "
     "INDEXED BY transfers_by_protocol WHERE 1%GROUP BY protocol_id) AS g "
     "JOIN protocols AS p ON p.id = g.k",
     "p.name", 1},
    {ListKind::nodes, "SELECT g.k, g.n, NULL",
     "SELECT node AS k, count(*) AS n FROM transfers INDEXED BY transfers_by_node "
     "WHERE 1%GROUP BY node) AS g",
     "g.k", 1},
};

const ListQuery& query_of(ListKind kind) {
  for (const ListQuery& q : kQueries)
    if (q.kind == kind) return q;
  return kQueries[0];
}

std::string placeholders(size_t n, int& next) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ", ";
    out += "?" + std::to_string(next++);
  }
  return out;
}

bool ascii_caseless_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::vector<int64_t> sysop_callers(Database& db, const std::vector<PersonName>& sysops) {
  std::vector<int64_t> ids;
  if (sysops.empty()) return ids;
  Statement callers(db, "SELECT id, first_name, last_name FROM callers");
  while (callers.step())
    for (const PersonName& sysop : sysops)
      if (same_person(sysop, callers.text(1), callers.text(2))) {
        ids.push_back(callers.integer(0));
        break;
      }
  return ids;
}

}  // namespace

const std::vector<ListInfo>& list_infos() {
  static const std::vector<ListInfo> kLists = {
      {ListKind::leechers, "leechers", {"rank", "first_name", "last_name", "transfers"}},
      {ListKind::uploaders, "uploaders", {"rank", "first_name", "last_name", "transfers"}},
      {ListKind::files, "files", {"rank", "file", "transfers"}},
      {ListKind::protocols, "protocols", {"rank", "protocol", "transfers", "mean_cps"}},
      {ListKind::nodes, "nodes", {"rank", "node", "transfers"}},
  };
  return kLists;
}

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
  if (name == "week") return Period{today - 6, today, "the last 7 days"};
  if (name == "month")
    return Period{day_from_civil({now.year, now.month, 1}), today, "this month"};
  if (name == "year") return Period{day_from_civil({now.year, 1, 1}), today, "this year"};
  return std::nullopt;
}

Period date_range(Day from, Day to) {
  return Period{from, to, board_date(from) + " to " + board_date(to)};
}

bool same_person(const PersonName& a, std::string_view first, std::string_view last) {
  return ascii_caseless_equal(strip_trailing_blanks(std::string_view(a.first)),
                              strip_trailing_blanks(first)) &&
         ascii_caseless_equal(strip_trailing_blanks(std::string_view(a.last)),
                              strip_trailing_blanks(last));
}

std::vector<BoardRow> query_board(Database& db, const BoardQuery& query) {
  const ListQuery& list = query_of(query.kind);
  const std::vector<int64_t> sysop_ids =
      query.with_sysop ? std::vector<int64_t>{} : sysop_callers(db, query.sysops);
  // Only placeholders go into the text; every value is bound.
  int next = 1;
  std::string filters = " ";
  if (!query.with_local) filters += "AND local = 0 ";
  const int from_at = next, to_at = next + 1;
  if (query.period.from) {
    filters += "AND date >= ?" + std::to_string(from_at) + " AND date <= ?" +
               std::to_string(to_at) + " ";
    next += 2;
  }
  const int nodes_at = next;
  if (!query.nodes.empty()) filters += "AND node IN (" + placeholders(query.nodes.size(), next) + ") ";
  const int sysops_at = next;
  if (!sysop_ids.empty())
    filters += "AND caller_id NOT IN (" + placeholders(sysop_ids.size(), next) + ") ";
  const int limit_at = next;

  std::string from = list.from;
  from.replace(from.find('%'), 1, filters);
  const std::string sql = std::string(list.select) + " FROM (" + from + " ORDER BY g.n DESC, " +
                          list.order + " LIMIT ?" + std::to_string(limit_at);
  Statement s(db, sql.c_str());
  if (query.period.from) {
    s.bind(from_at, iso_date(*query.period.from));
    s.bind(to_at, iso_date(query.period.to.value_or(*query.period.from)));
  }
  for (size_t i = 0; i < query.nodes.size(); ++i)
    s.bind(nodes_at + static_cast<int>(i), query.nodes[i]);
  for (size_t i = 0; i < sysop_ids.size(); ++i) s.bind(sysops_at + static_cast<int>(i), sysop_ids[i]);
  s.bind(limit_at, query.top);

  std::vector<BoardRow> rows;
  while (s.step()) {
    BoardRow row;
    row.rank = static_cast<int64_t>(rows.size()) + 1;
    for (size_t i = 0; i < list.names; ++i) row.names.emplace_back(s.text(static_cast<int>(i)));
    const int n = static_cast<int>(list.names);
    row.transfers = s.integer(n);
    if (!s.is_null(n + 1)) row.mean_cps = std::llround(s.real(n + 1));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace glean
