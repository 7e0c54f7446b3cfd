#include "top/schema.h"

#include <sys/stat.h>

#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "top/call_recovery.h"
#include "top/restate_rates.h"
#include "top/tallies.h"
#include "top/transfer_days.h"

namespace glean {
namespace {

// Each step takes the store from version i to i + 1: its SQL, then what
// it does with the data that SQL cannot.
struct Upgrade {
  const char* sql;
  void (*then)(Database& db);
};

const Upgrade kUpgrades[] = {
    // 0 -> 1: logs read, their callers, files, protocols, transfers and tallies.
    {R"sql(
CREATE TABLE logs (
  id INTEGER PRIMARY KEY,
  node TEXT NOT NULL,
  path TEXT NOT NULL,           -- the host path it was read from
  device INTEGER NOT NULL,
  inode INTEGER NOT NULL,
  file_size INTEGER NOT NULL,   -- size and change time when last read
  change_ns INTEGER NOT NULL,
  read_to INTEGER NOT NULL,     -- bytes imported: whole lines only
  lines INTEGER NOT NULL,       -- lines up to read_to
  head_size INTEGER NOT NULL,
  head_hash INTEGER NOT NULL,
  tail_size INTEGER NOT NULL,
  tail_hash INTEGER NOT NULL,
  state BLOB NOT NULL,          -- the caller and dates at read_to
  stopped_line INTEGER NOT NULL, -- a sign-on line the rules cannot take: the import stops there
  first_import TEXT NOT NULL,
  last_import TEXT NOT NULL
);
CREATE INDEX logs_by_node ON logs (node);
CREATE TABLE callers (
  id INTEGER PRIMARY KEY,
  first_name TEXT NOT NULL,
  last_name TEXT NOT NULL,
  sysop INTEGER NOT NULL,       -- a SysOp of the names in table sysops
  UNIQUE (first_name, last_name)
);
CREATE TABLE sysops (first_name TEXT NOT NULL, last_name TEXT NOT NULL);
CREATE TABLE files (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE protocols (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE transfers (
  id INTEGER PRIMARY KEY,
  log_id INTEGER NOT NULL REFERENCES logs (id),
  line INTEGER NOT NULL,        -- line number in the log, from 1
  byte_offset INTEGER NOT NULL, -- where the line starts in the log
  node TEXT NOT NULL,
  date TEXT,                    -- YYYY-MM-DD; NULL when the log gave none
  time TEXT NOT NULL,           -- HH:MM of the transfer line, or empty
  caller_id INTEGER NOT NULL REFERENCES callers (id),
  security TEXT NOT NULL,
  direction TEXT NOT NULL,      -- 'D' download, 'U' upload
  file_id INTEGER NOT NULL REFERENCES files (id),
  protocol_id INTEGER NOT NULL REFERENCES protocols (id),
  rate TEXT NOT NULL,           -- as logged ("9999" for a local transfer)
  cps INTEGER,                  -- the rate as a number, NULL when it is none
  connect_speed TEXT NOT NULL,
  local INTEGER NOT NULL        -- a local caller or a local transfer
);
-- The transfers counted per list: 1 downloads by caller, 2 uploads by
-- caller, 3 downloads by file, 4 transfers by protocol, 5 by node (item 0);
-- from version 3 on also the calls: 6 by caller, 7 by hour (item 0-23, 24
-- for a call without a time), each in `transfers`.
CREATE TABLE tallies (
  list INTEGER NOT NULL,
  item INTEGER NOT NULL,        -- caller, file or protocol id
  day INTEGER NOT NULL,         -- days since 1970-01-01; -1 undated
  node TEXT NOT NULL,
  local INTEGER NOT NULL,
  sysop INTEGER NOT NULL,
  transfers INTEGER NOT NULL,
  cps_sum INTEGER NOT NULL,     -- of the numeric rates
  cps_count INTEGER NOT NULL,
  PRIMARY KEY (list, item, day, node, local, sysop)
) WITHOUT ROWID;
)sql",
     nullptr},
    // 1 -> 2: the transfers in fewer bytes (an import writes each page twice,
    // to the WAL and then to the database): the date as a day number, the
    // time as a number, the rate only when it is not the digits of cps, the
    // node through the log, security and connect speed (a few values each)
    // by number. The view `transfers` shows the rows as before.
    {R"sql(
CREATE TABLE words (id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);  -- securities, speeds
INSERT INTO words (text) SELECT security FROM transfers UNION SELECT connect_speed FROM transfers;
CREATE TABLE transfer_rows (
  id INTEGER PRIMARY KEY,
  log_id INTEGER NOT NULL REFERENCES logs (id),  -- its node is the log's
  line INTEGER NOT NULL,        -- line number in the log, from 1
  byte_offset INTEGER NOT NULL, -- where the line starts in the log
  day INTEGER,                  -- days since 1970-01-01; NULL when the log gave none
  time INTEGER,                 -- HH * 100 + MM of the transfer line; NULL when it had none
  caller_id INTEGER NOT NULL REFERENCES callers (id),
  security_id INTEGER NOT NULL REFERENCES words (id),
  direction TEXT NOT NULL,      -- 'D' download, 'U' upload
  file_id INTEGER NOT NULL REFERENCES files (id),
  protocol_id INTEGER NOT NULL REFERENCES protocols (id),
  cps INTEGER,                  -- the rate as a number, NULL when it is none
  rate TEXT,                    -- as logged; NULL when it is the digits of cps
  connect_speed_id INTEGER NOT NULL REFERENCES words (id),
  local INTEGER NOT NULL        -- a local caller or a local transfer
);
INSERT INTO transfer_rows (id, log_id, line, byte_offset, day, time, caller_id, security_id,
                           direction, file_id, protocol_id, cps, rate, connect_speed_id, local)
SELECT id, log_id, line, byte_offset, CAST(julianday(date) - 2440587.5 AS INTEGER),
       CASE WHEN time = '' THEN NULL
            ELSE CAST(substr(time, 1, 2) AS INTEGER) * 100 + CAST(substr(time, 4, 2) AS INTEGER)
       END,
       caller_id, (SELECT id FROM words WHERE text = security), direction, file_id,
       protocol_id, cps,
       CASE WHEN cps IS NOT NULL AND rate = CAST(cps AS TEXT) THEN NULL ELSE rate END,
       (SELECT id FROM words WHERE text = connect_speed), local
FROM transfers ORDER BY id;
DROP TABLE transfers;
CREATE VIEW transfers AS
SELECT t.id AS id, t.log_id AS log_id, t.line AS line, t.byte_offset AS byte_offset,
       l.node AS node, date(2440587.5 + t.day) AS date,
       CASE WHEN t.time IS NULL THEN '' ELSE printf('%02d:%02d', t.time / 100, t.time % 100)
       END AS time,
       t.caller_id AS caller_id, s.text AS security, t.direction AS direction,
       t.file_id AS file_id, t.protocol_id AS protocol_id,
       ifnull(t.rate, CAST(t.cps AS TEXT)) AS rate, t.cps AS cps,
       c.text AS connect_speed, t.local AS local
FROM transfer_rows t JOIN logs l ON l.id = t.log_id JOIN words s ON s.id = t.security_id
     JOIN words c ON c.id = t.connect_speed_id;
)sql",
     nullptr},
    // 2 -> 3: what each import run did (gleantop status): its node, when, by
    // which command, what it added and its problem; and per node the watch's
    // last action. Kept apart from the transfers: nothing counted reads them.
    {R"sql(
CREATE TABLE import_runs (
  id INTEGER PRIMARY KEY,
  node TEXT NOT NULL,
  started TEXT NOT NULL,        -- UTC, YYYY-MM-DDTHH:MM:SSZ
  finished TEXT NOT NULL,
  by_command TEXT NOT NULL,     -- 'import' or 'watch'
  added INTEGER NOT NULL,       -- transfers stored by the run
  problem TEXT NOT NULL         -- empty when it worked
);
CREATE INDEX import_runs_by_node ON import_runs (node, id);
CREATE TABLE watch_actions (
  node TEXT PRIMARY KEY,        -- '' for what concerns no node
  at TEXT NOT NULL,             -- UTC, YYYY-MM-DDTHH:MM:SSZ
  action TEXT NOT NULL,         -- the line the watch wrote for it
  ok INTEGER NOT NULL
);
)sql",
     nullptr},
    // 3 -> 4: the calls (each sign-on line, in the order they were stored:
    // no index, which would cost an import more than the calls themselves;
    // the lists count them through the tallies and find them through their
    // days' spans of ids), the names the lists hide
    // or merge, and from which day on calls are known (a store of version 3
    // kept no calls).
    {R"sql(
CREATE TABLE call_rows (
  id INTEGER PRIMARY KEY,
  day INTEGER NOT NULL,         -- days since 1970-01-01; -1 when the log gave none
  time INTEGER NOT NULL,        -- HH * 100 + MM of the sign-on line; -1 when it had none
  log_id INTEGER NOT NULL REFERENCES logs (id),  -- its node is the log's
  byte_offset INTEGER NOT NULL, -- where the sign-on line starts in the log
  line INTEGER NOT NULL,        -- line number in the log, from 1
  caller_id INTEGER NOT NULL REFERENCES callers (id),
  place_id INTEGER NOT NULL REFERENCES words (id),  -- the text between the name and '['
  security_id INTEGER NOT NULL REFERENCES words (id),
  connect_speed_id INTEGER NOT NULL REFERENCES words (id),  -- or "local"
  local INTEGER NOT NULL,
  downloads INTEGER NOT NULL,   -- the transfers that follow it up to the next sign-on
  uploads INTEGER NOT NULL
);
-- Where each day's calls lie among the ids: the calls of a day are those of
-- its spans (a span may hold calls of other days too, which are passed
-- over), so the last callers and a caller's first call are read through a
-- few ranges of ids instead of the whole table.
CREATE TABLE call_spans (
  day INTEGER NOT NULL,
  first_id INTEGER NOT NULL,
  last_id INTEGER NOT NULL,
  PRIMARY KEY (day, first_id)
) WITHOUT ROWID;
CREATE VIEW calls AS
SELECT k.log_id AS log_id, k.line AS line, k.byte_offset AS byte_offset, l.node AS node,
       CASE WHEN k.day < 0 THEN NULL ELSE date(2440587.5 + k.day) END AS date,
       CASE WHEN k.time < 0 THEN '' ELSE printf('%02d:%02d', k.time / 100, k.time % 100)
       END AS time,
       k.caller_id AS caller_id, c.first_name AS first_name, c.last_name AS last_name,
       p.text AS place, s.text AS security, v.text AS connect_speed, k.local AS local,
       k.downloads AS downloads, k.uploads AS uploads
FROM call_rows k JOIN logs l ON l.id = k.log_id JOIN callers c ON c.id = k.caller_id
     JOIN words p ON p.id = k.place_id JOIN words s ON s.id = k.security_id
     JOIN words v ON v.id = k.connect_speed_id;
-- Names as the SysOp names are compared: A-Z in upper case, trailing blanks removed.
CREATE TABLE hidden_names (
  first_name TEXT NOT NULL, last_name TEXT NOT NULL, PRIMARY KEY (first_name, last_name)
) WITHOUT ROWID;
CREATE TABLE merged_names (
  first_name TEXT NOT NULL, last_name TEXT NOT NULL,
  into_first TEXT NOT NULL, into_last TEXT NOT NULL,  -- as the sysop typed them
  PRIMARY KEY (first_name, last_name)
) WITHOUT ROWID;
-- One row: the first day from which every call is stored (-1: all of them).
CREATE TABLE calls_known (from_day INTEGER NOT NULL);
INSERT INTO calls_known (from_day) VALUES (-1);
)sql",
     nullptr},
    // 4 -> 5: a log put back to an earlier copy of itself is that log: each
    // row of logs knows how far its transfers were stored (beyond the point
    // a shorter copy was last read to), and where a log that went another
    // way from an earlier row began its own; every transfer's rate is the
    // one its own line states (restate_rates.h).
    {R"sql(
ALTER TABLE logs ADD COLUMN stored_to INTEGER NOT NULL DEFAULT 0; -- its transfers stored up to here
ALTER TABLE logs ADD COLUMN parent_id INTEGER REFERENCES logs (id); -- the row it parted from
ALTER TABLE logs ADD COLUMN start_at INTEGER NOT NULL DEFAULT 0;  -- before this: the parent's
ALTER TABLE logs ADD COLUMN lead_hash INTEGER;  -- of its first 256 bytes (up to read_to)
UPDATE logs SET stored_to = read_to;
)sql",
     restate_rates},
    // 5 -> 6: what publishing needs. The uploads by date, newest first, for
    // the list of new uploads (a few percent of the transfers: a partial
    // index); the marks of `uploads --new`, each the last upload handed on;
    // the store's own id, random, which makes the ids of its uploads unique
    // across boards and stable across runs.
    {R"sql(
CREATE INDEX uploads_by_date ON transfer_rows (day, time, id) WHERE direction = 'U';
CREATE TABLE marks (
  name TEXT PRIMARY KEY,
  upload_id INTEGER NOT NULL    -- the transfer id of the last upload handed on
);
CREATE TABLE store_facts (name TEXT PRIMARY KEY, value TEXT NOT NULL);
INSERT INTO store_facts (name, value) VALUES ('id', lower(hex(randomblob(16))));
)sql",
     nullptr},
    // 6 -> 7: the tallies of callers and files count all days at once (a
    // busy board's had about as many rows per day as transfers), and a
    // period of them is counted from its days' transfers, found as runs of
    // ids (tallies.h, transfer_days.h); every list has its rows for all days
    // (for all nodes too), and the key begins with the list, the day and the
    // node, so that a list reads only its period's and nodes' rows.
    {R"sql(
CREATE TABLE transfer_days (
  day INTEGER NOT NULL,         -- days since 1970-01-01
  first_id INTEGER NOT NULL,    -- transfer_rows ids first_id..last_id are of that day
  last_id INTEGER NOT NULL,
  PRIMARY KEY (day, first_id)
) WITHOUT ROWID;
-- A store made at version 4 or 5 before the calls' day spans were kept
-- (step 3 -> 4 makes them now) gets them from its calls.
CREATE TABLE IF NOT EXISTS call_spans (
  day INTEGER NOT NULL,
  first_id INTEGER NOT NULL,
  last_id INTEGER NOT NULL,
  PRIMARY KEY (day, first_id)
) WITHOUT ROWID;
INSERT INTO call_spans (day, first_id, last_id)
SELECT day, min(id), max(id) FROM (
  SELECT id, day, id - row_number() OVER (PARTITION BY day ORDER BY id) AS run FROM call_rows)
WHERE NOT EXISTS (SELECT 1 FROM call_spans) GROUP BY day, run;
)sql",
     [](Database& db) {
       // The runs as an import makes them: the transfers in id order.
       TransferDays days(db);
       Statement rows(db, "SELECT id, day FROM transfer_rows ORDER BY id");
       while (rows.step())
         days.add(rows.integer(0),
                  rows.is_null(1) ? std::nullopt : std::optional<Day>(rows.integer(1)));
       days.finish();
       // (The tallies are counted again at 7 -> 8.)
     }},
    // 7 -> 8: the tallies of each day in one row per list, day and node
    // (day_tallies.h), for every list: a period of callers or files is
    // added up from its days' rows instead of counted from its transfers,
    // and an import writes a few rows a day instead of one per item. The
    // tallies keep their rows for all days; all are counted again.
    {R"sql(
DROP TABLE tallies;
CREATE TABLE tallies (
  list INTEGER NOT NULL,
  item INTEGER NOT NULL,        -- caller, file or protocol id
  day INTEGER NOT NULL,         -- -2: all days (the rows of each day are in day_tallies)
  node TEXT NOT NULL,           -- '': all nodes
  local INTEGER NOT NULL,
  sysop INTEGER NOT NULL,
  transfers INTEGER NOT NULL,
  cps_sum INTEGER NOT NULL,     -- of the numeric rates
  cps_count INTEGER NOT NULL,
  PRIMARY KEY (list, day, node, item, local, sysop)
) WITHOUT ROWID;
DROP TABLE IF EXISTS day_tallies;
CREATE TABLE day_tallies (
  id INTEGER PRIMARY KEY,
  list INTEGER NOT NULL,
  day INTEGER NOT NULL,         -- days since 1970-01-01; -1 undated
  node TEXT NOT NULL,
  part INTEGER NOT NULL,        -- 0, 1, ...: a day's counts in parts, added up when read
  counts BLOB NOT NULL,         -- the day's counts by item (formats.md)
  UNIQUE (list, day, node, part)
);
)sql",
     [](Database& db) { rebuild_tallies(db); }},
};
static_assert(std::size(kUpgrades) == kSchemaVersion);

// The change to WAL needs the database to itself and does not wait for it
// through the busy timeout (while another connection uses the file it fails,
// or leaves the mode as it was): it is tried again for as long. The switch
// answers with the mode it left, so a switch that worked is not waited after.
bool switch_to_wal(Database& db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), "PRAGMA journal_mode=WAL", -1, &raw, nullptr) != SQLITE_OK)
    return false;
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> mode(raw, sqlite3_finalize);
  if (sqlite3_step(raw) != SQLITE_ROW) return false;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
  return text && std::string_view(text) == "wal";
}

void use_wal(Database& db) {
  for (int waited = 0;; waited += 10) {
    {
      Statement mode(db, "PRAGMA journal_mode");
      if (mode.step() && mode.text(0) == "wal") return;
    }
    if (switch_to_wal(db)) return;
    if (waited >= kBusyTimeoutMs)
      throw StoreError(
          {db.path(), std::string("cannot switch to WAL mode: ") + sqlite3_errmsg(db.get())});
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The tables every store of every version has, each with a column that only
// gleantop's has: how a store is known before anything of it is changed.
constexpr const char* kOwnTables =
    "WITH own(tab, col) AS (VALUES ('logs', 'head_hash'), ('logs', 'stopped_line'), "
    "('callers', 'sysop'), ('files', 'name'), ('protocols', 'name'), ('tallies', 'cps_count')) "
    "SELECT count(*) FROM own, pragma_table_info(own.tab) AS c WHERE c.name = own.col";
constexpr int64_t kOwnTableColumns = 6;

enum class StoreKind { empty, own, foreign };

struct Recognised {
  StoreKind kind = StoreKind::foreign;
  int version = 0;
  std::string why;  // for a foreign one: what it holds
};

// What the open file is, from one snapshot (one statement): its objects, its
// version and whether it has gleantop's tables. A gleantop that makes the
// store meanwhile (tables and version in one transaction) is never taken for
// another program. Only reads.
Recognised recognise(Database& db) {
  Statement look(db, (std::string("SELECT (SELECT count(*) FROM sqlite_schema), "
                                  "(SELECT user_version FROM pragma_user_version), (") +
                      kOwnTables +
                      "), (SELECT group_concat(name, ', ') FROM (SELECT name FROM "
                      "sqlite_schema WHERE type = 'table' ORDER BY name LIMIT 4))")
                         .c_str());
  Recognised r;
  if (!look.step()) return r;
  const int64_t objects = look.integer(0);
  r.version = static_cast<int>(look.integer(1));
  if (objects == 0 && r.version == 0) {
    r.kind = StoreKind::empty;  // a new file, or one that SQLite made empty
  } else if (look.integer(2) == kOwnTableColumns && r.version > 0) {
    r.kind = StoreKind::own;
  } else {
    r.why = objects == 0 ? "no tables" : "tables " + std::string(look.text(3));
    if (objects > 4) r.why += ", ...";
    r.why += "; user_version " + std::to_string(r.version);
  }
  return r;
}

void refuse_foreign(Database& db, const Recognised& r) {
  if (r.kind == StoreKind::foreign)
    throw StoreError({db.path(), "not a gleantop store (" + r.why + "); left as it is"});
}

}  // namespace

const char* schema_upgrade(int from) { return kUpgrades[from].sql; }

int schema_version(Database& db) {
  Statement version(db, "PRAGMA user_version");
  return version.step() ? static_cast<int>(version.integer(0)) : 0;
}

// A first look at an existing file before the store's connection reads it:
// another program's database is refused through a look that makes no -wal or
// -shm file beside it, whatever its journal mode. Only a file without a WAL
// beside it is looked at so: nothing writes its pages then (a gleantop store
// is always in WAL mode, and its pages reach the file only in a checkpoint,
// while the WAL is there), so the look, which takes no lock, cannot read
// half-written pages. A file that looks empty or like a store here, or that
// could not be read so, is looked at again through the store's connection,
// which also sees what a WAL holds.
void look_before_reading(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || st.st_size == 0) return;  // a store to be made
  if (stat((path + "-wal").c_str(), &st) == 0) return;
  Recognised seen;
  try {
    Database look(path, Database::LookOnly{});
    seen = recognise(look);
  } catch (const StoreError&) {
    return;  // the store's connection says what it is
  }
  if (seen.kind == StoreKind::foreign)
    throw StoreError({path, "not a gleantop store (" + seen.why + "); left as it is"});
}

void open_store(Database& db, const std::function<void()>& waiting) {
  look_before_reading(db.path());
  // The first look at the file reads only: a file that is not a database
  // fails here, and another program's database is refused here, before the
  // switch to WAL, which would change its file for good. Until the file is
  // known, closing it must not checkpoint a WAL that another program left
  // into its database either.
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  Recognised store = recognise(db);
  refuse_foreign(db, store);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  if (store.version > kSchemaVersion)
    throw StoreError({db.path(), "schema version " + std::to_string(store.version) +
                                     " is newer than this gleantop knows (" +
                                     std::to_string(kSchemaVersion) + "); use a newer gleantop"});
  // Pages of 4 KiB for a new store (an existing one keeps its own; SQLite
  // fixes the size when the first page is written, which the switch to WAL
  // does). The nightly import of a day's log into a large store changes
  // tallies all over their b-tree, a page for each few of them: with pages
  // of 16 KiB it wrote and synced four times the bytes (and took 3 to 5
  // times as long), where a first import of a whole log gained a tenth.
  if (store.kind == StoreKind::empty) db.exec("PRAGMA page_size=4096");
  use_wal(db);
  // WAL keeps every commit atomic at NORMAL; FULL would add a sync per run
  // that protects only against a power cut. A page cache of 8 MB: a large
  // import spills its pages into the WAL as it goes, so its memory does not
  // grow with the log (a larger cache bought no time: the pages are written
  // to the WAL either way).
  db.exec("PRAGMA synchronous=NORMAL");
  db.exec("PRAGMA cache_size=-8000");
  if (store.version == kSchemaVersion) return;
  WriteTransaction upgrade(db, waiting);
  // Another process may have made or upgraded it while this one waited.
  store = recognise(db);
  refuse_foreign(db, store);
  if (store.version > kSchemaVersion)
    throw StoreError({db.path(), "upgraded meanwhile to a newer schema"});
  for (int version = store.version; version < kSchemaVersion; ++version) {
    db.exec(kUpgrades[version].sql,
            "cannot upgrade the store from schema version " + std::to_string(version));
    if (kUpgrades[version].then) kUpgrades[version].then(db);
  }
  // The calls of the logs read before calls were kept, on the newest schema
  // (they are read through the log rows as they are now).
  if (store.version > 0 && store.version < kFirstVersionWithCalls) recover_stored_calls(db);
  db.exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
  upgrade.commit();
}

}  // namespace glean
