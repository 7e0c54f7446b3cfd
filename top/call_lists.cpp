#include "top/call_lists.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "top/day_tallies.h"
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

// The calls' tallies of list `list` for the query's days (every day, undated
// ones too, without a period), nodes and local calls, added up as
// `grouping` says (tally_sums, day_tallies.h), from day `from` on. The
// SysOps' calls are in them unless `with_sysop` is false (the lists leave
// out the callers of left_out() themselves).
std::string call_sums(const BoardQuery& q, int list, TallyGrouping grouping, SqlParams& params,
                      bool with_sysop = true, int64_t from = INT64_MIN) {
  TallySums sums = sums_for(q, list);
  sums.first_day = std::max(sums.first_day, from);
  sums.with_sysop = with_sysop;
  sums.grouping = grouping;
  return tally_sums_call(sums, params);
}
constexpr TallyGrouping kByItem = TallyGrouping::by_item,
                        kByDayAndItem = TallyGrouping::by_day_and_item;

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
  if (!as.merged_as) {
    std::string key(1, '#');
    key += std::to_string(id);
    return key;
  }
  const FoldedName f = folded(*as.merged_as);
  std::string key = "=";
  key += f.first;
  key += '\0';
  key += f.second;
  return key;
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

// Every stored log's node, by the log's id.
std::map<int64_t, std::string> log_nodes(Database& db) {
  std::map<int64_t, std::string> nodes;
  Statement s(db, "SELECT id, node FROM logs");
  while (s.step()) nodes.emplace(s.integer(0), std::string(s.text(1)));
  return nodes;
}

// The callers without a name: a sign-on without '[' (and the transfers
// before any sign-on).
std::vector<int64_t> nameless_callers(Database& db) {
  std::vector<int64_t> ids;
  Statement s(db, "SELECT id FROM callers WHERE first_name = '' AND last_name = ''");
  while (s.step()) ids.push_back(s.integer(0));
  return ids;
}

// The conditions on a call row `k` alone (no table joined): local calls,
// the logs of the nodes asked for, the callers left out.
std::string narrow_filters(const BoardQuery& q, const std::map<int64_t, std::string>& nodes,
                           const std::vector<int64_t>& out, SqlParams& params) {
  std::string where;
  if (!q.with_local) where += " AND k.local = 0";
  if (!q.nodes.empty()) {
    std::vector<int64_t> logs;
    for (const auto& [id, node] : nodes)
      if (std::find(q.nodes.begin(), q.nodes.end(), node) != q.nodes.end()) logs.push_back(id);
    where += logs.empty() ? " AND 0" : " AND k.log_id IN (" + params.add_all(logs) + ")";
  }
  return where + not_in("k.caller_id", out, params);
}

}  // namespace

// Every caller's name, by id.
std::unordered_map<int64_t, PersonName> caller_names(Database& db) {
  std::unordered_map<int64_t, PersonName> names;
  Statement c(db, "SELECT id, first_name, last_name FROM callers");
  while (c.step())
    names.emplace(c.integer(0), PersonName{std::string(c.text(1)), std::string(c.text(2))});
  return names;
}

std::vector<ListRow> callers_rows(Database& db, const ListInfo&, const BoardQuery& q) {
  // Added up here: the tallies are in the order of their day, and a sort
  // of them by caller would cost more than the sums.
  SqlParams params;
  const std::string sql = "SELECT k, n FROM " + call_sums(q, kCallsByCallerTally, kByItem, params) +
                          " WHERE 1" + not_in("k", left_out(db, q), params);
  Statement s(db, sql.c_str());
  params.bind(s);
  std::unordered_map<int64_t, int64_t> calls;
  while (s.step()) calls[s.integer(0)] += s.integer(1);
  const std::unordered_map<int64_t, PersonName> names = caller_names(db);
  std::vector<CallerCounts> callers;
  for (const auto& [id, n] : calls)
    if (const auto name = names.find(id);
        name != names.end() && !nameless(name->second.first, name->second.last))
      callers.push_back({name->second.first, name->second.last, {n}});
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
  const std::map<int64_t, std::string> nodes = log_nodes(db);
  std::vector<int64_t> out = left_out(db, q);
  const std::vector<int64_t> unnamed = nameless_callers(db);
  out.insert(out.end(), unnamed.begin(), unnamed.end());
  struct Found {
    int64_t day, time;
    const std::string* node;
    int64_t id;
  };
  std::vector<Found> found;
  // Day by day from the latest, until the days read hold enough calls: the
  // calls' ids and times first, the rest only for those shown.
  for (const int64_t day : span_days(db, q)) {
    if (found.size() >= static_cast<size_t>(q.top)) break;
    SqlParams params;
    const std::string d = params.add(day);
    const std::string sql =
        "SELECT k.id, k.time, k.log_id FROM call_spans AS r JOIN call_rows AS k ON k.id BETWEEN "
        "r.first_id AND r.last_id WHERE r.day = " +
        d + " AND k.day = " + d + narrow_filters(q, nodes, out, params);
    Statement s(db, sql.c_str());
    params.bind(s);
    while (s.step()) {
      const auto node = nodes.find(s.integer(2));
      if (node != nodes.end()) found.push_back({day, s.integer(1), &node->second, s.integer(0)});
    }
  }
  // Newest first by date and time (a call without a time last in its
  // day), then node.
  const size_t shown = std::min(found.size(), static_cast<size_t>(q.top));
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(shown), found.end(),
                    [](const Found& a, const Found& b) {
                      if (a.day != b.day) return a.day > b.day;
                      if (a.time != b.time) return a.time > b.time;
                      if (*a.node != *b.node) return *a.node < *b.node;
                      return a.id < b.id;
                    });
  Statement detail(
      db,
      "SELECT c.first_name, c.last_name, p.text, v.text, k.downloads, k.uploads FROM "
      "call_rows AS k JOIN callers AS c ON c.id = k.caller_id JOIN words AS p ON "
      "p.id = k.place_id JOIN words AS v ON v.id = k.connect_speed_id WHERE k.id = ?1");
  std::vector<ListRow> rows;
  for (size_t i = 0; i < shown; ++i) {
    const Found& f = found[i];
    detail.bind(1, f.id);
    if (!detail.step()) {
      detail.reset();
      continue;
    }
    PersonName name = shown_name(q, detail.text(0), detail.text(1));
    rows.push_back({date_cell(f.day), time_cell(f.time), text(*f.node), text(std::move(name.first)),
                    text(std::move(name.last)), text(std::string(detail.text(2))),
                    text(std::string(detail.text(3))), number(detail.integer(4)),
                    number(detail.integer(5))});
    detail.reset();
  }
  return rows;
}

std::vector<ListRow> hours_rows(Database& db, const ListInfo&, const BoardQuery& q) {
  int64_t calls[kNoHour + 1] = {};
  // From the tallies; when they do not mark the SysOps asked for, or callers
  // are hidden, the calls of the callers left out are taken off, from the
  // tallies by caller and hour.
  const bool marked = q.with_sysop || stored_sysop_set(db) == make_sysop_set(q.sysops);
  const bool exact = marked && (q.with_hidden || q.names.hidden.empty());
  {
    SqlParams params;
    const std::string sql = "SELECT k, n FROM " + call_sums(q, kCallsByHourTally, kByItem, params,
                                                            q.with_sysop || !exact);
    Statement s(db, sql.c_str());
    params.bind(s);
    while (s.step())
      if (s.integer(0) >= 0 && s.integer(0) <= kNoHour) calls[s.integer(0)] += s.integer(1);
  }
  if (const std::vector<int64_t> out = exact ? std::vector<int64_t>{} : left_out(db, q);
      !out.empty()) {
    SqlParams params;
    const std::string sql = "SELECT k % 32, n FROM " +
                            call_sums(q, kCallsByCallerAndHourTally, kByItem, params) +
                            " WHERE k / 32 IN (" + params.add_all(out) + ")";
    Statement s(db, sql.c_str());
    params.bind(s);
    while (s.step())
      if (s.integer(0) >= 0 && s.integer(0) <= kNoHour) calls[s.integer(0)] -= s.integer(1);
  }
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

// The first of the latest `top` days of the query's that have calls (from
// the hours' tallies, a few rows a day); none when there are fewer.
std::optional<int64_t> latest_days_from(Database& db, const BoardQuery& q) {
  SqlParams params;
  const std::string sql =
      "SELECT DISTINCT day FROM " + call_sums(q, kCallsByHourTally, kByDayAndItem, params) +
      " WHERE day >= 0 ORDER BY day DESC LIMIT 1 OFFSET " + params.add(q.top - 1);
  Statement s(db, sql.c_str());
  params.bind(s);
  if (!s.step()) return std::nullopt;
  return s.integer(0);
}

std::vector<ListRow> days_rows(Database& db, const ListInfo&, const BoardQuery& q) {
  struct DayCounts {
    int64_t calls = 0, downloads = 0, uploads = 0;
    std::set<std::string> callers;
  };
  // The callers as the lists count them, by id: their group (merged callers
  // are one), or none for a call without a caller's name.
  std::map<int64_t, std::string> callers;
  {
    Statement c(db, "SELECT id, first_name, last_name FROM callers");
    while (c.step())
      callers.emplace(c.integer(0), nameless(c.text(1), c.text(2))
                                        ? std::string()
                                        : group_of(q, c.integer(0), c.text(1), c.text(2)));
  }
  // From the first of the latest days on: a range of the tallies, which
  // are in the order of their day.
  std::map<int64_t, DayCounts, std::greater<>> days;
  SqlParams params;
  const int64_t from = std::max<int64_t>(0, latest_days_from(db, q).value_or(0));
  const std::string sql = "SELECT day, k, n, cps_sum, cps_count FROM " +
                          call_sums(q, kCallsByCallerTally, kByDayAndItem, params, true, from) +
                          " WHERE 1" + not_in("k", left_out(db, q), params);
  Statement s(db, sql.c_str());
  params.bind(s);
  while (s.step()) {
    DayCounts& day = days[s.integer(0)];
    day.calls += s.integer(2);
    day.downloads += s.integer(3);
    day.uploads += s.integer(4);
    const auto caller = callers.find(s.integer(1));
    if (caller != callers.end() && !caller->second.empty()) day.callers.insert(caller->second);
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
    // A caller's first day: the least day of its tallies, in one pass.
    SqlParams params;
    BoardQuery every_day = q;
    every_day.period = Period{};
    const std::string sql = "SELECT day, k FROM " +
                            call_sums(every_day, kCallsByCallerTally, kByItem, params, true, 0) +
                            " WHERE 1" + not_in("k", out, params);
    Statement s(db, sql.c_str());
    params.bind(s);
    std::unordered_map<int64_t, int64_t> first_day;
    while (s.step()) {
      const auto [at, added] = first_day.try_emplace(s.integer(1), s.integer(0));
      if (!added && s.integer(0) < at->second) at->second = s.integer(0);
    }
    const std::unordered_map<int64_t, PersonName> names = caller_names(db);
    for (const auto& [id, day] : first_day) {
      const auto name = names.find(id);
      if (name == names.end() || nameless(name->second.first, name->second.last)) continue;
      const std::string group = group_of(q, id, name->second.first, name->second.last);
      const auto [at, added] = firsts.try_emplace(group);
      First& f = at->second;
      if (added || day < f.day) f.day = day;
      if (added) f.name = shown_name(q, name->second.first, name->second.last);
      f.ids.push_back(id);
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
  // The first call of each shown caller: one narrow pass over each day's
  // spans, the rest only for those calls.
  const std::map<int64_t, std::string> nodes = log_nodes(db);
  std::map<int64_t, std::vector<const First*>> by_day;
  for (const First* f : shown) by_day[f->day].push_back(f);
  std::map<const First*, std::pair<int64_t, int64_t>> first_call;  // (time or max, id)
  for (const auto& [day, callers] : by_day) {
    std::map<int64_t, const First*> of_id;
    std::vector<int64_t> ids;
    for (const First* f : callers)
      for (int64_t id : f->ids) of_id[id] = f, ids.push_back(id);
    SqlParams params;
    const std::string d = params.add(day);
    const std::string sql =
        "SELECT k.caller_id, k.time, k.id FROM call_spans AS r JOIN call_rows AS k ON k.id "
        "BETWEEN r.first_id AND r.last_id WHERE r.day = " +
        d + " AND k.day = " + d + " AND k.caller_id IN (" + params.add_all(ids) + ")" +
        narrow_filters(q, nodes, {}, params);
    Statement s(db, sql.c_str());
    params.bind(s);
    while (s.step()) {
      const First* f = of_id[s.integer(0)];
      const std::pair<int64_t, int64_t> call{s.integer(1) < 0 ? INT64_MAX : s.integer(1),
                                             s.integer(2)};
      const auto [at, added] = first_call.try_emplace(f, call);
      if (!added && call < at->second) at->second = call;
    }
  }
  Statement detail(db,
                   "SELECT l.node, p.text FROM call_rows AS k JOIN logs AS l ON l.id = k.log_id "
                   "JOIN words AS p ON p.id = k.place_id WHERE k.id = ?1");
  std::vector<ListRow> rows;
  for (const First* f : shown) {
    ListRow row = {date_cell(f->day), Cell(), text(f->name.first), text(f->name.last), Cell()};
    if (const auto call = first_call.find(f); call != first_call.end()) {
      detail.bind(1, call->second.second);
      if (detail.step()) {
        row[1] = text(std::string(detail.text(0)));
        row[4] = text(std::string(detail.text(1)));
      }
      detail.reset();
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
