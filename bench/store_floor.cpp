// store_floor TRANSFERS CALLS [ROUNDS]
// store_floor --as STORE [ROUNDS]
//
// The least time an import of that
// many transfers and calls can take in gleantop's store, whatever it does
// besides: a store made by gleantop's own schema, and only the rows (of the
// shape a busy log gives: a fifth of them uploads, 28,000 files, 2,600
// callers) inserted through SQLite's C interface, 256 rows a statement, no
// line read, no name numbered and nothing counted, in one transaction, then
// committed and checkpointed as gleantop's import is; with --as, as many
// as STORE holds. Prints the median of
// ROUNDS (3) in milliseconds and nothing else, for top-bench.sh to set
// beside `gleanrol` and the import.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "top/schema.h"
#include "top/sqlite_db.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBatch = 256;

// "(?,?,...),(...)": `rows` rows of `columns` parameters.
std::string insert_sql(const char* head, int columns, int rows) {
  return std::string(head) +
         glean::values_rows(static_cast<size_t>(columns), static_cast<size_t>(rows));
}

void check(int rc, sqlite3* db, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  std::fprintf(stderr, "store_floor: %s: %s\n", what, sqlite3_errmsg(db));
  std::exit(1);
}

// Inserts `n` rows through `sql` (kBatch rows a statement), each row's
// columns set by `bind(statement, first parameter, row)`.
template <class Bind>
void insert_rows(sqlite3* db, const char* head, int columns, int64_t n, Bind bind) {
  sqlite3_stmt* batch = nullptr;
  sqlite3_stmt* one = nullptr;
  check(sqlite3_prepare_v2(db, insert_sql(head, columns, kBatch).c_str(), -1, &batch, nullptr), db,
        "prepare");
  check(sqlite3_prepare_v2(db, insert_sql(head, columns, 1).c_str(), -1, &one, nullptr), db,
        "prepare");
  int64_t row = 0;
  for (; row + kBatch <= n; row += kBatch) {
    for (int j = 0; j < kBatch; ++j) bind(batch, j * columns + 1, row + j);
    check(sqlite3_step(batch), db, "insert");
    sqlite3_reset(batch);
  }
  for (; row < n; ++row) {
    bind(one, 1, row);
    check(sqlite3_step(one), db, "insert");
    sqlite3_reset(one);
  }
  sqlite3_finalize(batch);
  sqlite3_finalize(one);
}

double one_round(const std::string& path, int64_t transfers, int64_t calls) {
  for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(path + end);
  int64_t log_id = 0;
  {
    glean::Database store(path, true, glean::kBusyTimeoutMs);
    glean::open_store(store);
    store.exec(
        "INSERT INTO logs (node, path, device, inode, file_size, change_ns, read_to, lines, "
        "head_size, head_hash, tail_size, tail_hash, state, stopped_line, first_import, "
        "last_import, start_at, stored_to) VALUES ('001', 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
        "x'', 0, '', '', 0, 0)");
    log_id = store.last_insert_id();
  }
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL; PRAGMA cache_size=-8000", nullptr, nullptr, nullptr);
  const Clock::time_point start = Clock::now();
  check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
  insert_rows(db,
              "INSERT INTO transfer_rows (log_id, line, byte_offset, day, time, caller_id, "
              "security_id, direction, file_id, protocol_id, cps, rate, connect_speed_id, local) "
              "VALUES ",
              14, transfers, [log_id](sqlite3_stmt* s, int p, int64_t i) {
                sqlite3_bind_int64(s, p, log_id);
                sqlite3_bind_int64(s, p + 1, 4 * i + 1);
                sqlite3_bind_int64(s, p + 2, 200 * i);
                sqlite3_bind_int64(s, p + 3, 9500 + i / 16000);
                sqlite3_bind_int64(s, p + 4, (i / 100) % 2400);
                sqlite3_bind_int64(s, p + 5, 1 + i % 2600);
                sqlite3_bind_int64(s, p + 6, 1);
                sqlite3_bind_text(s, p + 7, i % 5 == 0 ? "U" : "D", 1, SQLITE_STATIC);
                sqlite3_bind_int64(s, p + 8, 1 + (i * 7919) % 28000);
                sqlite3_bind_int64(s, p + 9, 1 + i % 12);
                sqlite3_bind_int64(s, p + 10, 1000 + i % 2000);
                sqlite3_bind_null(s, p + 11);
                sqlite3_bind_int64(s, p + 12, 2);
                sqlite3_bind_int64(s, p + 13, 0);
              });
  insert_rows(db,
              "INSERT INTO call_rows (id, day, time, log_id, byte_offset, line, caller_id, "
              "place_id, security_id, connect_speed_id, local, downloads, uploads) VALUES ",
              13, calls, [log_id](sqlite3_stmt* s, int p, int64_t i) {
                sqlite3_bind_int64(s, p, i + 1);
                sqlite3_bind_int64(s, p + 1, 9500 + i / 5000);
                sqlite3_bind_int64(s, p + 2, (i / 3) % 2400);
                sqlite3_bind_int64(s, p + 3, log_id);
                sqlite3_bind_int64(s, p + 4, 700 * i);
                sqlite3_bind_int64(s, p + 5, 14 * i + 1);
                sqlite3_bind_int64(s, p + 6, 1 + i % 2600);
                for (int c = 7; c < 10; ++c) sqlite3_bind_int64(s, p + c, 1 + i % 7);
                for (int c = 10; c < 13; ++c) sqlite3_bind_int64(s, p + c, i % 3);
              });
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);  // the checkpoint, as at the end of an import
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: store_floor TRANSFERS CALLS [ROUNDS] | --as STORE [ROUNDS]\n");
    return 2;
  }
  int64_t transfers = 0, calls = 0;
  if (std::string(argv[1]) == "--as") {
    glean::Database store(argv[2], false, glean::kBusyTimeoutMs);
    glean::Statement counts(store,
                            "SELECT (SELECT count(*) FROM transfer_rows), (SELECT count(*) FROM "
                            "call_rows)");
    if (counts.step()) transfers = counts.integer(0), calls = counts.integer(1);
  } else {
    transfers = std::atoll(argv[1]);
    calls = std::atoll(argv[2]);
  }
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("glean-store-floor-" + std::to_string(::getpid()) + ".db"))
                               .string();
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) times.push_back(one_round(path, transfers, calls));
  for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(path + end);
  std::sort(times.begin(), times.end());
  std::printf("%.0f\n", times[times.size() / 2]);
  return 0;
}
