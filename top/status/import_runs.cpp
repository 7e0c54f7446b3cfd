/*
 * Wraps an import so that its outcome is kept as a row in the store, beside one row per node for
 * the watch's latest action. import_recorded times the import, fills an ImportRun from the result
 * or from the StoreError thrown, and passes it to record_import_run, which inserts it and trims
 * the node's older rows in one transaction. The two readers give back the newest row, or nothing
 * when the node has none.
 */
#include "top/status/import_runs.h"

#include <ctime>

#include "top/civil_date.h"

namespace glean {
namespace {

// Runs kept per node: enough to see a pattern of failures, few enough that
// a watch importing after every call never grows the store by much.
constexpr int64_t kRunsKept = 50;

}  // namespace

void record_import_run(Database& db, const ImportRun& run) {
  WriteTransaction write(db);
  Statement insert(db,
                   "INSERT INTO import_runs (node, started, finished, by_command, added, problem) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  insert.bind(1, run.node).bind(2, run.started).bind(3, run.finished).bind(4, run.by);
  insert.bind(5, run.added).bind(6, run.problem).run();
  // The subquery skips the node's kRunsKept newest ids and takes the next: with ids 1 to 51 that
  // is 1, which goes. With 50 rows or fewer it finds none, and a comparison with NULL deletes
  // nothing.
  Statement trim(db,
                 "DELETE FROM import_runs WHERE node = ?1 AND id <= (SELECT id FROM import_runs "
                 "WHERE node = ?1 ORDER BY id DESC LIMIT 1 OFFSET ?2)");
  trim.bind(1, run.node).bind(2, kRunsKept).run();
  write.commit();
}

std::optional<ImportRun> last_import_run(Database& db, std::string_view node) {
  Statement q(db,
              "SELECT started, finished, by_command, added, problem FROM import_runs "
              "WHERE node = ?1 ORDER BY id DESC LIMIT 1");
  q.bind(1, node);
  if (!q.step()) return std::nullopt;
  // Copied into strings, as the text SQLite hands out does not outlive the statement.
  return ImportRun{std::string(node),      std::string(q.text(0)), std::string(q.text(1)),
                   std::string(q.text(2)), q.integer(3),           std::string(q.text(4))};
}

ImportResult import_recorded(Database& db, std::string_view node, std::string_view by) {
  ImportRun run{std::string(node), utc_now(), {}, std::string(by), 0, {}};
  const auto keep = [&]() {
    run.finished = utc_now();
    // A StoreError let out here would take the place of the one import_recorded is about to
    // rethrow.
    try {
      record_import_run(db, run);
    } catch (const StoreError&) {
      // The run's own message tells of the failure that also stops this.
    }
  };
  ImportResult r;
  try {
    r = import_node(db, node);
  } catch (const StoreError& e) {
    run.problem = e.what();
    keep();
    throw;
  }
  run.added = r.added;
  run.problem = r.problem();
  keep();
  return r;
}

void record_watch_action(Database& db, std::string_view node, const WatchAction& action) {
  // One row a node: a conflict on node turns the insert into an update.
  Statement upsert(db,
                   "INSERT INTO watch_actions (node, at, action, ok) VALUES (?1, ?2, ?3, ?4) "
                   "ON CONFLICT (node) DO UPDATE SET at = ?2, action = ?3, ok = ?4");
  upsert.bind(1, node).bind(2, action.at).bind(3, action.action);
  upsert.bind(4, int64_t{action.ok}).run();
}

std::optional<WatchAction> last_watch_action(Database& db, std::string_view node) {
  Statement q(db, "SELECT at, action, ok FROM watch_actions WHERE node = ?1");
  q.bind(1, node);
  if (!q.step()) return std::nullopt;
  return WatchAction{std::string(q.text(0)), std::string(q.text(1)), q.integer(2) != 0};
}

}  // namespace glean
