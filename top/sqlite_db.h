#pragma once
// RAII over the SQLite C interface: a database connection, a prepared
// statement with bound parameters (no SQL is ever made from values), and a
// write transaction that rolls back unless committed. Failures throw
// StoreError with the database file's name and SQLite's reason.
//
// StoreError is how a failure of the store reaches the command that began
// the work: any statement can fail, and one that does must roll the node's
// whole run back, so it is thrown through the store's code and caught where
// the command reports its Failure and picks the exit status.
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "common/failure/failure.h"

namespace glean {

class StoreError : public std::runtime_error {
 public:
  explicit StoreError(Failure failure)
      : std::runtime_error(failure.message()), failure_(std::move(failure)) {}
  const Failure& failure() const { return failure_; }

 private:
  Failure failure_;
};

// The values part of an INSERT of `rows` rows of `columns` bound values each:
// "(?,?,?), (?,?,?)". Many rows a statement run cost less than a run a row.
// An import's many-row INSERT is an INSERT OR FAIL: a statement that could
// stop half way with its rows undone (ABORT, the default) keeps a statement
// journal, a copy of every page it changes that was there before it (in
// memory, then in a file); one that fails keeps what it did, and a failure
// rolls the node's whole run back all the same.
std::string values_rows(size_t columns, size_t rows);

class Database {
 public:
  // Opens `path` (created only when `create`); waits up to `busy_ms` for a
  // lock held by another process.
  Database(const std::string& path, bool create, int busy_ms);
  // Opens `path` only to look at it: read-only, taking no lock and making no
  // -wal or -shm file beside it (SQLite's immutable mode), so that a look at
  // another program's database leaves nothing behind. What its WAL holds is
  // not seen.
  struct LookOnly {};
  Database(const std::string& path, LookOnly);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* get() const { return db_; }
  const std::string& path() const { return path_; }
  // Runs SQL without parameters (schema, pragmas, BEGIN/COMMIT). A failure
  // is told as `what` ("PATH: what: reason"), the SQL itself when none is
  // given (a pragma, a one-line statement).
  void exec(const char* sql, std::string_view what = {});
  // A StoreError for the last failure of this connection: "PATH: what: reason".
  [[noreturn]] void fail(std::string_view what) const;
  int64_t last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
  // A test for the program's end (a signal is pending). Once it says so, a
  // statement in progress and a wait for a lock end at once, failing as
  // interrupted, so that a write transaction rolls back.
  void stop_when(bool (*stop)());

 private:
  // Opens `name` (the path, or a file: URI of it) with `flags`; throws
  // StoreError naming the path.
  void open(const std::string& name, int flags);
  static int busy(void* self, int tries);
  static int progress(void* self);

  sqlite3* db_ = nullptr;
  std::string path_;
  int busy_ms_ = 0;
  bool (*stop_)() = nullptr;
};

class Statement {
 public:
  Statement(Database& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1. Text is bound as the bytes given (the log's
  // CP437), copied by SQLite.
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, std::string_view text);
  // Text that stays unchanged until the statement has run (no copy).
  Statement& bind_static(int index, std::string_view text);
  Statement& bind_blob(int index, std::string_view bytes);
  Statement& bind_null(int index);
  // True while a row is available; false when done.
  bool step();
  // Runs a statement that returns no rows, then resets it for the next use
  // (its parameters are bound anew each time).
  void run();
  void reset();
  // The statement itself, for a loop that binds many values directly
  // (bound_values.h).
  sqlite3_stmt* get() const { return stmt_; }

  int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  double real(int column) const { return sqlite3_column_double(stmt_, column); }
  bool is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::string_view text(int column) const;
  std::string_view blob(int column) const;

 private:
  Database& db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE: the write lock is taken at once (waiting up to the busy
// timeout), so two writers never find out halfway that one must give up.
class WriteTransaction {
 public:
  explicit WriteTransaction(Database& db);
  // Waits for the lock as long as it takes, past the busy timeout too
  // (another process upgrading the store holds it for seconds): `waiting`
  // is called once when the first timeout has passed.
  WriteTransaction(Database& db, const std::function<void()>& waiting);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace glean
