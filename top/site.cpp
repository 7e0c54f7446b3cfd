#include "top/site.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

#include "common/dos/fixed_text.h"
#include "common/glyphs/glyphs.h"
#include "common/process/signals.h"
#include "common/record/node_config.h"
#include "common/record/node_records.h"
#include "top/atom_feed.h"
#include "top/board_cover.h"
#include "top/board_output.h"
#include "top/name_rules.h"
#include "top/schema.h"
#include "top/site_display.h"
#include "top/site_files.h"
#include "top/site_pages.h"
#include "top/sysop_names.h"
#include "top/tallies.h"
#include "top/tally_counts.h"
#include "top/uploads.h"

namespace glean {
namespace {

// The periods of the list pages, in their order; the index shows four.
constexpr std::string_view kPeriods[] = {"today", "yesterday", "week", "month", "year", "all"};
constexpr std::string_view kIndexPeriods[] = {"today", "week", "month", "all"};
constexpr int kChartDays = 30;
constexpr int64_t kFeedEntries = 50;
// Threads that make the lists: the two cores a small board's machine has.
constexpr unsigned kListThreads = 2;

// Every list of every period. The lists are made on a few threads, each
// with a connection of its own (WAL lets them read at once), one list and
// period at a time: the slowest lists take about as long as all the others.
std::vector<ListBoards> every_list(Database& db, const SiteRequest& r) {
  const NameRules names = stored_name_rules(db);
  std::vector<ListBoards> lists;
  struct Job {
    const ListInfo* info;
    PeriodBoard* board;
  };
  std::vector<Job> jobs;
  for (const ListInfo& info : list_infos()) {
    ListBoards& list = lists.emplace_back(ListBoards{&info, {}});
    for (const std::string_view key : kPeriods)
      list.periods.push_back({std::string(key), *named_period(key, r.today), {}});
  }
  for (ListBoards& list : lists)
    for (PeriodBoard& board : list.periods) jobs.push_back({list.info, &board});

  std::atomic<size_t> next{0};
  std::mutex failed;
  std::exception_ptr failure;
  const auto work = [&](Database& connection) {
    try {
      for (size_t i; (i = next++) < jobs.size();) {
        BoardQuery q;
        q.period = jobs[i].board->period;
        q.top = r.top * 10;
        q.sysops = r.sysops;
        q.with_sysop = r.with_sysop;
        q.with_local = r.with_local;
        q.names = names;
        jobs[i].board->rows = jobs[i].info->rows(connection, *jobs[i].info, q);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failed);
      if (!failure) failure = std::current_exception();
      next = jobs.size();  // the others stop too
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < kListThreads; ++t)
    helpers.emplace_back([&] {
      try {
        Database connection(db.path(), /*create=*/false, kBusyTimeoutMs);
        connection.stop_when(signal_pending);
        connection.exec("PRAGMA cache_size=-40000");  // as open_store sets it for the first
        work(connection);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failed);
        if (!failure) failure = std::current_exception();
      }
    });
  work(db);
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
  return lists;
}

// The rows of a calls' list for the charts, over the last `days` days (all
// time when 0): its first column as the label, its column "calls" as the
// value. Empty when the lists table has no such list.
std::vector<std::pair<std::string, int64_t>> calls_of(Database& db, const SiteRequest& r,
                                                      std::string_view name, int days) {
  std::vector<std::pair<std::string, int64_t>> calls;
  const ListInfo* list = find_list(name);
  if (!list || list->columns.empty()) return calls;
  size_t value = list->columns.size();
  for (size_t i = 0; i < list->columns.size(); ++i)
    if (list->columns[i].name == "calls") value = i;
  if (value == list->columns.size()) return calls;
  BoardQuery q;
  q.period = days ? date_range(r.today - (days - 1), r.today) : *named_period("all", r.today);
  q.top = 1000;
  q.sysops = r.sysops;
  q.with_sysop = r.with_sysop;
  q.with_local = r.with_local;
  q.names = stored_name_rules(db);
  for (const ListRow& row : list->rows(db, *list, q)) {
    if (row.size() <= value) continue;
    std::string label;
    if (const auto* text = std::get_if<std::string>(&row[0])) label = cp437_to_utf8(*text);
    if (const auto* n = std::get_if<int64_t>(&row[0])) label = std::to_string(*n);
    const auto* count = std::get_if<int64_t>(&row[value]);
    calls.emplace_back(std::move(label), count ? *count : 0);
  }
  return calls;
}

// Transfers and calls per day over the last days: the transfers from the
// tallies of the list of nodes (as the SysOps were marked at the last
// import), the calls from the list of days.
Chart transfers_and_calls_per_day(Database& db, const SiteRequest& r) {
  Chart chart{"transfers-and-calls-per-day",
              "Transfers and calls per day, the last 30 days",
              "Day",
              {"Transfers", "Calls"},
              {},
              false};
  const Day first = r.today - (kChartDays - 1);
  for (int i = 0; i < kChartDays; ++i) chart.points.push_back({iso_date(first + i), {0, 0}});
  Statement s(db,
              "SELECT day, sum(transfers) FROM day_tally_rows WHERE list = ?1 AND item = 0 AND day "
              "BETWEEN ?2 AND ?3 "
              "AND (?4 OR local = 0) AND (?5 OR sysop = 0) GROUP BY day");
  s.bind(1, int64_t{find_list("nodes")->transfers->tally})
      .bind(2, int64_t{first})
      .bind(3, int64_t{r.today});
  s.bind(4, int64_t{r.with_local}).bind(5, int64_t{r.with_sysop});
  while (s.step()) chart.points[static_cast<size_t>(s.integer(0) - first)].values[0] = s.integer(1);
  for (const auto& [day, calls] : calls_of(db, r, "days", kChartDays))
    for (ChartPoint& point : chart.points)
      if (point.label == day) point.values[1] = calls;
  return chart;
}

// The calls per hour of the day over all time (none when the lists table
// has no list of hours).
std::optional<Chart> calls_per_hour(Database& db, const SiteRequest& r) {
  const auto calls = calls_of(db, r, "hours", 0);
  if (calls.empty()) return std::nullopt;
  Chart chart{"calls-per-hour", "Calls per hour of the day", "Hour", {"Calls"}, {}, false};
  for (const auto& [hour, count] : calls) chart.points.push_back({hour, {count}});
  return chart;
}

// The protocols' shares of all transfers, from the list of protocols.
Chart protocol_shares(const std::vector<ListBoards>& lists) {
  Chart chart{"protocol-shares",
              "The protocols' shares of all transfers",
              "Protocol",
              {"Transfers"},
              {},
              true};
  for (const ListBoards& list : lists)
    if (list.info->name == "protocols")
      for (const ListRow& row : list.periods.back().rows) {
        // rank, protocol, transfers, mean rate
        const auto* name = row.size() > 2 ? std::get_if<std::string>(&row[1]) : nullptr;
        const auto* count = row.size() > 2 ? std::get_if<int64_t>(&row[2]) : nullptr;
        if (name && count) chart.points.push_back({cp437_to_utf8(*name), {*count}});
      }
  return chart;
}

// Every list of every period, each as `show --format json` writes it.
std::string stats_json(Database& db, const SiteRequest& r, std::string_view board,
                       const std::vector<ListBoards>& lists) {
  BoardCover cover;
  cover.as_of = r.today;
  cover.nodes = stored_nodes(db);
  if (!board.empty()) cover.board_name = std::string(board);
  const std::optional<StoredDays> days = stored_days(db);
  std::string out = "{\"board\": " + json_string(cp437_to_utf8(board)) +
                    ",\n\"as_of\": " + json_string(iso_date(r.today)) + ",\n\"lists\": [";
  bool first = true;
  for (const ListBoards& list : lists)
    for (const PeriodBoard& b : list.periods) {
      cover.period = b.period;
      cover.all_time = !b.period.from;
      if (cover.all_time && days) {
        cover.period.from = days->first;
        cover.period.to = days->last;
      }
      std::string one = format_board(*list.info, b.rows, cover, OutputFormat::json);
      while (!one.empty() && one.back() == '\n') one.pop_back();
      out += (first ? "\n" : ",\n") + one;
      first = false;
    }
  return out + "\n]}\n";
}

struct NodeRecord {
  std::string node;
  NodeConfig config{};
};

std::vector<NodeRecord> node_records() {
  std::vector<NodeRecord> records;
  for (const std::string& node : node_records_here()) {
    NodeRecord record{node, {}};
    if (read_node_config(node, record.config).ok()) records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

SiteResult write_site(Database& db, const SiteRequest& r) {
  SiteResult result;
  const std::vector<NodeRecord> records = node_records();
  SiteContent site;
  if (!records.empty())
    site.board = std::string(strip_trailing_blanks(field_text(records.front().config.bbs_name)));
  site.as_of = iso_date(r.today) + (r.as_of_time.empty() ? "" : " " + r.as_of_time);
  site.as_of_iso = iso_date(r.today) + (r.as_of_time.empty() ? "" : "T" + r.as_of_time);
  site.index_top = r.top;
  for (const std::string_view key : kIndexPeriods) site.index_periods.emplace_back(key);
  site.lists = every_list(db, r);
  site.charts.push_back(transfers_and_calls_per_day(db, r));
  if (std::optional<Chart> hours = calls_per_hour(db, r)) site.charts.push_back(std::move(*hours));
  site.charts.push_back(protocol_shares(site.lists));

  UploadFilter feed_filter;
  feed_filter.sysops = make_sysop_set(r.sysops);
  feed_filter.with_sysop = r.with_sysop;
  feed_filter.with_local = r.with_local;
  feed_filter.names = stored_name_rules(db);
  FeedRequest feed;
  feed.store_id = store_id(db);
  feed.board = site.board;
  if (!records.empty()) {
    const NodeConfig& c = records.front().config;
    feed.sysop = std::string(strip_trailing_blanks(field_text(c.sysop_first_name))) + " " +
                 std::string(strip_trailing_blanks(field_text(c.sysop_last_name)));
    while (!feed.sysop.empty() && feed.sysop.back() == ' ') feed.sysop.pop_back();
  }
  feed.base_url = r.base_url;
  feed.today = r.today;

  // The files in the order of their links: the display pages, the data and
  // the list pages, then the index that links to all of them.
  SiteFiles files(r.dir);
  const std::string board_utf8 = cp437_to_utf8(site.board);
  for (const NodeRecord& record : records) {
    struct Display {
      std::string_view kind, text;
      const char (&path)[45];
    };
    const Display displays[] = {{"bulletin", "Bulletin", record.config.bulletin_path},
                                {"hello", "Hello screen", record.config.hello_path}};
    for (const Display& d : displays) {
      const std::string page = std::string(d.kind) + "-" + record.node + ".html";
      const std::string text = std::string(d.text) + ", node " + cp437_to_utf8(record.node);
      if (add_display_page(files, page, field_text(d.path), board_utf8 + ": " + text, result.notes))
        site.displays.push_back({page, text});
    }
  }
  files.add("stats.json", stats_json(db, r, site.board, site.lists));
  files.add("uploads.atom", atom_feed(feed, newest_uploads(db, feed_filter, kFeedEntries)));
  for (const ListBoards& list : site.lists)
    files.add(list_file_name(*list.info), list_page(site, list));
  files.add("index.html", index_page(site));
  if (!files.commit()) {
    result.failure = files.failure();
    return result;
  }
  result.files = files.count();
  return result;
}

}  // namespace glean
