#pragma once
// gleantop status: per node its log, the last import and its result, how far
// the log was read, today's transfers and the watch's last action; and
// whether a monitor should be told (a failed or missing import, or one older
// than the age allowed).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "top/civil_date.h"
#include "top/sqlite_db.h"
#include "top/status/import_runs.h"

namespace glean {

struct NodeStatus {
  std::string node;
  std::string log_dos_path, log_path;  // from the record; empty when it cannot be read
  std::string record_problem;
  std::optional<ImportRun> last_import;
  std::optional<int64_t> read_to;   // bytes of the last log read
  std::optional<int64_t> log_size;  // the log's size now; none when it is not there
  int64_t transfers_today = 0;
  int64_t calls_today = 0;
  std::optional<WatchAction> watch;
  std::string fault;  // why this node is not well: empty when it is
};

struct StatusQuery {
  std::vector<std::string> nodes;
  // The nodes are glean.toml's: each one's record must be there. Otherwise a
  // node the store knows whose record is gone (a node taken out) is no fault;
  // a record that is there and cannot be read is one either way.
  bool nodes_named = false;
  std::optional<double> max_age_hours;
  Day today = 0;
  int64_t now_s = 0;  // seconds since 1970, UTC
};

std::vector<NodeStatus> node_statuses(Database& db, const StatusQuery& query);

// The nodes of the store's logs and of the records in the working directory.
std::vector<std::string> known_nodes(Database& db);

// Seconds since 1970 of a time YYYY-MM-DDTHH:MM:SSZ; none when it is not one.
std::optional<int64_t> utc_seconds(const std::string& text);

}  // namespace glean
