/*
 * Gathers what is known of each node asked for and decides whether it has a fault. node_statuses
 * takes the query's nodes in order: read_record finds the log through the node's record,
 * read_store adds the imports, the watch's action and today's counts from the database, and
 * fault_of then judges the filled NodeStatus. A record that cannot be read does not stop the rest,
 * so the store's part is reported all the same.
 */
#include "top/status/node_status.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "common/dos/dos_path.h"
#include "common/record/node_config.h"
#include "common/record/node_records.h"
#include "common/record/run_files.h"
#include "top/importer.h"
#include "top/sysop_names.h"

namespace glean {
namespace {

// Transfers per node are tallied under list 5, item 0, every caller kind.
constexpr int64_t kByNodeTally = 5;

void read_record(NodeStatus& s) {
  NodeConfig config{};
  if (const Status read = read_node_record(s.node, config); !read) {
    s.record_problem = read.failure().message();
    return;
  }
  s.log_dos_path = activity_log_dos_path(config, s.node);
  const HostPath path = resolve_dos_path(s.log_dos_path);
  s.log_path = path.path;
  struct stat st;
  // When the file is not there log_size stays unset, which is not the same as an empty log's 0.
  if (path.ok() && stat(path.path.c_str(), &st) == 0) s.log_size = st.st_size;
}

void read_store(Database& db, NodeStatus& s, Day today) {
  s.last_import = last_import_run(db, s.node);
  s.watch = last_watch_action(db, s.node);
  Statement read(db,
                 "SELECT read_to FROM logs WHERE node = ?1 ORDER BY last_import DESC, id DESC "
                 "LIMIT 1");
  read.bind(1, s.node);
  if (read.step()) s.read_to = read.integer(0);
  // A sum over no rows is NULL, which ifnull turns into 0.
  Statement today_q(
      db,
      "SELECT ifnull(sum(transfers), 0) FROM day_tally_rows WHERE list = ?1 AND node = ?2 "
      "AND day = ?3");
  today_q.bind(1, kByNodeTally).bind(2, s.node).bind(3, int64_t{today});
  if (today_q.step()) s.transfers_today = today_q.integer(0);
  // Through the day's spans of ids: a few ranges, not the whole table.
  Statement calls(db,
                  "SELECT count(*) FROM call_spans s JOIN call_rows k ON k.id BETWEEN s.first_id "
                  "AND s.last_id JOIN logs l ON l.id = k.log_id WHERE s.day = ?1 AND k.day = ?1 "
                  "AND l.node = ?2");
  calls.bind(1, int64_t{today}).bind(2, s.node);
  if (calls.step()) s.calls_today = calls.integer(0);
}

// The first reason that applies is the one told: with an unreadable record that counts and a
// failed import, the record is named.
std::string fault_of(const NodeStatus& s, const StatusQuery& q, bool record_here) {
  // The watch cannot follow a node without its record.
  if (!s.record_problem.empty() && (q.nodes_named || record_here))
    return "its record cannot be read";
  if (!s.last_import) return "never imported";
  if (!s.last_import->problem.empty()) return "the last import failed";
  if (q.max_age_hours) {
    const auto at = utc_seconds(s.last_import->finished);
    char hours[32];
    std::snprintf(hours, sizeof hours, "%g", *q.max_age_hours);
    // An age of just the limit still passes: with 1.5 hours, 5400 seconds is no fault and 5401 is.
    // A finish time that cannot be parsed counts as too old.
    if (!at || q.now_s - *at > *q.max_age_hours * 3600)
      return std::string("the last import is older than ") + hours + " hours";
  }
  return {};
}

}  // namespace

std::optional<int64_t> utc_seconds(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char z = 0;
  // The seventh field is the closing Z, so a time cut short or with another zone mark gives none.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 ||
      z != 'Z')
    return std::nullopt;
  const Day day = day_from_civil(CivilDate{y, mo, d});
  // For 1970-01-02T00:01:05Z this is 1 * 86400 + 0 + 60 + 5 = 86465.
  return int64_t{day} * 86400 + h * 3600 + mi * 60 + s;
}

std::vector<std::string> known_nodes(Database& db) {
  std::vector<std::string> nodes = node_records_here();
  Statement q(db, "SELECT DISTINCT node FROM logs UNION SELECT DISTINCT node FROM import_runs");
  while (q.step()) nodes.emplace_back(q.text(0));
  // unique drops only equal neighbours, so the sort must come first; a node with both a record and
  // a log would otherwise be listed twice.
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

std::vector<NodeStatus> node_statuses(Database& db, const StatusQuery& query) {
  std::vector<NodeStatus> all;
  const std::vector<std::string> here = node_records_here();
  for (const std::string& node : query.nodes) {
    NodeStatus s;
    s.node = node;
    read_record(s);
    read_store(db, s, query.today);
    s.fault = fault_of(s, query, std::find(here.begin(), here.end(), node) != here.end());
    all.push_back(std::move(s));
  }
  return all;
}

}  // namespace glean
