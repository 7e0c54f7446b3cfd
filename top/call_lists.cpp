#include "top/call_lists.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "top/tallies.h"
#include "top/tally_counts.h"

namespace glean {
namespace {

constexpr char kBlock = '\xDB';  // CP437's full block

// The callers a list leaves out: the SysOps (unless with_sysop) and the
// hidden ones (unless with_hidden).
std::vector<int64_t> left_out(Database& db, const BoardQuery& q) {
  std::vector<int64_t> ids;
  if (!q.with_sysop) ids = sysop_callers(db, make_sysop_set(q.sysops));
  if (!q.with_hidden) {
    const std::vector<int64_t> hidden = hidden_callers(db, q.names);
    ids.insert(ids.end(), hidden.begin(), hidden.end());
  }
  return ids;
}

std::string not_in(std::string_view column, const std::vector<int64_t>& ids, SqlParams& params) {
  return ids.empty() ? "" : " AND " + std::string(column) + " NOT IN (" + params.add_all(ids) + ")";
}

bool nameless(std::string_view first, std::string_view last) {
  return first.empty() && last.empty();
}

Cell text(std::string value) { return Cell(std::in_place_type<std::string>, std::move(value)); }
Cell number(int64_t value) { return Cell(std::in_place_type<int64_t>, value); }
Cell date_cell(int64_t day) { return day < 0 ? Cell() : text(iso_date(static_cast<Day>(day))); }
Cell time_cell(int64_t time) {
  if (time < 0) return Cell();
  char hhmm[6];
  std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", static_cast<int>(time / 100),
                static_cast<int>(time % 100));
  return text(hhmm);
}

// A caller as the list names it: its merged caller's name, or its own.
PersonName shown_name(const BoardQuery& q, std::string_view first, std::string_view last) {
  const CountedAs as = counted_as(q.names, first, last);
  return as.merged_as ? *as.merged_as : PersonName{std::string(first), std::string(last)};
}

// A caller's group for counting callers once: its merged caller's folded
// name, or its own id.
std::string group_of(const BoardQuery& q, int64_t id, std::string_view first,
                     std::string_view last) {
  const CountedAs as = counted_as(q.names, first, last);
  if (!as.merged_as) return "#" + std::to_string(id);
  const FoldedName f = folded(*as.merged_as);
  return "=" + f.first + '\0' + f.second;
}

// The days whose calls a list reads newest first: every day of the query's
// period that has spans, the latest first (undated calls last, and only
// for all time).
std::vector<int64_t> span_days(Database& db, const BoardQuery& q) {
  std::vector<int64_t> days;
  SqlParams params;
  std::string sql = "SELECT DISTINCT day FROM call_spans";
  if (q.period.from)
    sql += " WHERE day BETWEEN " + params.add(int64_t{*q.period.from}) + " AND " +
           params.add(int64_t{q.period.to.value_or(*q.period.from)});
  sql += " ORDER BY day DESC";
  Statement s(db, sql.c_str());
  params.bind(s);
  while (s.step()) days.push_back(s.integer(0));
  return days;
}

// The conditions on a call row `k` (joined to its log `l`) of the query's
// local calls, nodes and callers left out.
std::string call_filters(const BoardQuery& q, const std::vector<int64_t>& out, SqlParams& params) {
  std::string where;
  if (!q.with_local) where += " AND k.local = 0";
  if (!q.nodes.empty()) where += " AND l.node IN (" + params.add_all(q.nodes) + ")";
  return where + not_in("k.caller_id", out, params);
}

}  // namespace

std::vector<ListRow> callers_rows(Database& db, const ListInfo&, const BoardQuery& q) {
  SqlParams params;
  std::string sql =
      "SELECT c.first_name, c.last_name, g.n FROM (SELECT item, sum(transfers) AS n FROM tallies "
      "WHERE list = " +
      params.add(int64_t{kCallsByCallerTally}) + tally_filters(q, params) +
      not_in("item", left_out(db, q), params) +
      " GROUP BY item) AS g JOIN callers AS c ON c.id = g.item";
  Statement s(db, sql.c_str());
  params.bind(s);
  std::vector<CallerCounts> callers;
  while (s.step())
    if (!nameless(s.text(0), s.text(1)))
      callers.push_back({std::string(s.text(0)), std::string(s.text(1)), {s.integer(2)}});
  std::vector<ListRow> rows;
  Ranking ranking(q.top);
  for (CallerCounts& caller : count_as_named(q.names, q.with_hidden, std::move(callers))) {
    const std::optional<int64_t> rank = ranking.next(caller.counts[0]);
    if (!rank) break;
    rows.push_back({*rank, std::move(caller.first), std::move(caller.last), caller.counts[0]});
  }
  return rows;
}

std::vector<ListRow> last_callers_rows(Database& db, const ListInfo&, const BoardQuery& q) {
  const std::vector<int64_t> out = left_out(db, q);
  struct Found {
    int64_t day, time;
    std::string node;
    ListRow row;
  };
  std::vector<Found> found;
  // Day by day from the latest, until the days read hold enough calls.
  for (const int64_t day : span_days(db, q)) {
    if (found.size() >= static_cast<size_t>(q.top)) break;
    SqlParams params;
    const std::string d = params.add(day);
    const std::string sql =
        "SELECT k.time, l.node, c.first_name, c.last_name, p.text, v.text, k.downloads, "
        "k.uploads FROM call_spans AS r JOIN call_rows AS k ON k.id BETWEEN r.first_id AND "
        "r.last_id JOIN logs AS l ON l.id = k.log_id JOIN callers AS c ON c.id = k.caller_id "
        "JOIN words AS p ON p.id = k.place_id JOIN words AS v ON v.id = k.connect_speed_id "
        "WHERE r.day = " +
        d + " AND k.day = " + d + " AND (c.first_name <> '' OR c.last_name <> '')" +
        call_filters(q, out, params);
    Statement s(db, sql.c_str());
    params.bind(s);
    while (s.step()) {
      PersonName name = shown_name(q, s.text(2), s.text(3));
      Found f{day, s.integer(0), std::string(s.text(1)), {}};
      f.row = {date_cell(day),
               time_cell(f.time),
               text(f.node),
               text(std::move(name.first)),
               text(std::move(name.last)),
               text(std::string(s.text(4))),
               text(std::string(s.text(5))),
               number(s.integer(6)),
               number(s.integer(7))};
      found.push_back(std::move(f));
    }
  }
  // Newest first by date and time (a call without a time last in its
  // day), then node.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.day != b.day) return a.day > b.day;
    if (a.time != b.time) return a.time > b.time;
    return a.node < b.node;
  });
  std::vector<ListRow> rows;
  for (size_t i = 0; i < found.size() && i < static_cast<size_t>(q.top); ++i)
    rows.push_back(std::move(found[i].row));
  return rows;
}

std::vector<ListRow> hours_rows(Database& db, const ListInfo&, const BoardQuery& q) {
  int64_t calls[kNoHour + 1] = {};
  // From the tallies when they mark the SysOps asked for and no caller is
  // hidden; otherwise from the calls themselves.
  const bool tallied = (q.with_sysop || stored_sysop_set(db) == make_sysop_set(q.sysops)) &&
                       (q.with_hidden || q.names.hidden.empty());
  SqlParams params;
  std::string sql;
  if (tallied) {
    sql = "SELECT item, sum(transfers) FROM tallies WHERE list = " +
          params.add(int64_t{kCallsByHourTally}) + tally_filters(q, params) +
          (q.with_sysop ? "" : " AND sysop = 0") + " GROUP BY item";
  } else {
    sql =
        "SELECT CASE WHEN k.time < 0 THEN 24 ELSE k.time / 100 END, count(*) FROM call_rows AS k "
        "JOIN logs AS l ON l.id = k.log_id WHERE 1" +
        call_filters(q, left_out(db, q), params);
    if (q.period.from)
      sql += " AND k.day BETWEEN " + params.add(int64_t{*q.period.from}) + " AND " +
             params.add(int64_t{q.period.to.value_or(*q.period.from)});
    sql += " GROUP BY 1";
  }
  Statement s(db, sql.c_str());
  params.bind(s);
  while (s.step())
    if (s.integer(0) >= 0 && s.integer(0) <= kNoHour) calls[s.integer(0)] += s.integer(1);
  const int64_t most = *std::max_element(calls, calls + kNoHour);
  std::vector<ListRow> rows;
  if (most == 0) return rows;
  for (int64_t hour = 0; hour < kNoHour; ++hour) {
    // Rounded, and a bar of one block at least for an hour with calls.
    int64_t blocks = (calls[hour] * kHourBarWidth + most / 2) / most;
    if (calls[hour] > 0 && blocks == 0) blocks = 1;
    rows.push_back({number(hour), number(calls[hour]),
                    text(std::string(static_cast<size_t>(blocks), kBlock))});
  }
  return rows;
}

std::vector<ListRow> days_rows(Database& db, const ListInfo&, const BoardQuery& q) {
  struct DayCounts {
    int64_t calls = 0, downloads = 0, uploads = 0;
    std::set<std::string> callers;
  };
  std::map<int64_t, DayCounts, std::greater<>> days;
  SqlParams params;
  const std::string sql =
      "SELECT g.item, g.day, g.n, g.d, g.u, c.first_name, c.last_name FROM (SELECT item, day, "
      "sum(transfers) AS n, sum(cps_sum) AS d, sum(cps_count) AS u FROM tallies WHERE list = " +
      params.add(int64_t{kCallsByCallerTally}) + " AND day >= 0" + tally_filters(q, params) +
      not_in("item", left_out(db, q), params) +
      " GROUP BY item, day) AS g JOIN callers AS c ON c.id = g.item";
  Statement s(db, sql.c_str());
  params.bind(s);
  while (s.step()) {
    DayCounts& day = days[s.integer(1)];
    day.calls += s.integer(2);
    day.downloads += s.integer(3);
    day.uploads += s.integer(4);
    if (!nameless(s.text(5), s.text(6)))
      day.callers.insert(group_of(q, s.integer(0), s.text(5), s.text(6)));
  }
  std::vector<ListRow> rows;
  for (const auto& [day, counts] : days) {
    if (rows.size() >= static_cast<size_t>(q.top)) break;
    rows.push_back({date_cell(day), number(counts.calls),
                    number(static_cast<int64_t>(counts.callers.size())), number(counts.downloads),
                    number(counts.uploads)});
  }
  return rows;
}

std::vector<ListRow> new_callers_rows(Database& db, const ListInfo&, const BoardQuery& q) {
  const std::vector<int64_t> out = left_out(db, q);
  // Each caller's first day, over every stored day (of the nodes asked
  // for); merged callers by their merged caller's.
  struct First {
    int64_t day = 0;
    PersonName name;
    std::vector<int64_t> ids;  // the callers counted as this one
  };
  std::map<std::string, First> firsts;
  {
    SqlParams params;
    BoardQuery every_day = q;
    every_day.period = Period{};
    const std::string sql =
        "SELECT g.item, g.day, c.first_name, c.last_name FROM (SELECT item, min(day) AS day FROM "
        "tallies WHERE list = " +
        params.add(int64_t{kCallsByCallerTally}) + " AND day >= 0" +
        tally_filters(every_day, params) + not_in("item", out, params) +
        " GROUP BY item) AS g JOIN callers AS c ON c.id = g.item";
    Statement s(db, sql.c_str());
    params.bind(s);
    while (s.step()) {
      if (nameless(s.text(2), s.text(3))) continue;
      const std::string group = group_of(q, s.integer(0), s.text(2), s.text(3));
      const auto [at, added] = firsts.try_emplace(group);
      First& f = at->second;
      if (added || s.integer(1) < f.day) f.day = s.integer(1);
      if (added) f.name = shown_name(q, s.text(2), s.text(3));
      f.ids.push_back(s.integer(0));
    }
  }
  std::vector<First*> shown;
  for (auto& [group, f] : firsts)
    if (!q.period.from ||
        (f.day >= *q.period.from && f.day <= q.period.to.value_or(*q.period.from)))
      shown.push_back(&f);
  std::sort(shown.begin(), shown.end(), [](const First* a, const First* b) {
    if (a->day != b->day) return a->day > b->day;
    return std::tie(a->name.first, a->name.last) < std::tie(b->name.first, b->name.last);
  });
  if (shown.size() > static_cast<size_t>(q.top)) shown.resize(static_cast<size_t>(q.top));
  std::vector<ListRow> rows;
  for (const First* f : shown) {
    // That day's first call of the caller, through the day's spans.
    SqlParams params;
    const std::string d = params.add(f->day);
    const std::string sql =
        "SELECT l.node, p.text FROM call_spans AS r JOIN call_rows AS k ON k.id BETWEEN "
        "r.first_id AND r.last_id JOIN logs AS l ON l.id = k.log_id JOIN words AS p ON p.id = "
        "k.place_id WHERE r.day = " +
        d + " AND k.day = " + d + " AND k.caller_id IN (" + params.add_all(f->ids) + ")" +
        call_filters(q, {}, params) + " ORDER BY k.time < 0, k.time, k.id LIMIT 1";
    Statement s(db, sql.c_str());
    params.bind(s);
    ListRow row = {date_cell(f->day), Cell(), text(f->name.first), text(f->name.last), Cell()};
    if (s.step()) {
      row[1] = text(std::string(s.text(0)));
      row[4] = text(std::string(s.text(1)));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool is_call_list(const ListInfo& list) {
  for (ListRows rows : {callers_rows, last_callers_rows, hours_rows, days_rows, new_callers_rows})
    if (list.rows == rows) return true;
  return false;
}

}  // namespace glean
