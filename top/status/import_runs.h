#pragma once
// What each import run did, kept in the store (table import_runs) for
// gleantop status, and the watch's last action per node (watch_actions).
// Recording is a write of its own after the run: a run that failed is kept
// as failed, and a store that cannot take even that (locked, full) leaves
// the failure to the message the run already gave.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "top/importer.h"
#include "top/sqlite_db.h"

namespace glean {

struct ImportRun {
  std::string node;
  std::string started, finished;  // UTC, YYYY-MM-DDTHH:MM:SSZ
  std::string by;                 // "import" or "watch"
  int64_t added = 0;
  std::string problem;  // empty when it worked
};

struct WatchAction {
  std::string at;      // UTC, YYYY-MM-DDTHH:MM:SSZ
  std::string action;  // the line the watch wrote
  bool ok = true;
};

// Keeps the run, and only the last runs of its node before it.
void record_import_run(Database& db, const ImportRun& run);
std::optional<ImportRun> last_import_run(Database& db, std::string_view node);

// import_node, with what it did recorded by `by`. Failures of the store are
// recorded (when the store takes it) and thrown on as before.
ImportResult import_recorded(Database& db, std::string_view node, std::string_view by);

// The watch's last action for `node` ("" for one of no node).
void record_watch_action(Database& db, std::string_view node, const WatchAction& action);
std::optional<WatchAction> last_watch_action(Database& db, std::string_view node);

}  // namespace glean
