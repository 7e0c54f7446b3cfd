#include "top/sqlite_db.h"

#include <sys/stat.h>

#include <cstring>

#include "top/day_tallies.h"

namespace glean {

namespace {

constexpr int kBusySleepMs = 10;
constexpr int kProgressSteps = 10000;  // virtual machine steps between looks at the stop test

}  // namespace

namespace {

// A path that names something other than a regular file (a FIFO, which an
// open would wait on; a device; a directory) is no store, and is left alone.
void refuse_other_than_a_file(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    throw StoreError({path, "not a regular file; left as it is"});
}

// `path` as a file: URI (RFC 3986 escapes for the bytes a URI gives a meaning).
std::string file_uri(const std::string& path) {
  std::string uri = "file:";
  for (const unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri;
}

}  // namespace

std::string values_rows(size_t columns, size_t rows) {
  std::string row = "(?";
  for (size_t c = 1; c < columns; ++c) row += ",?";
  row += ')';
  std::string sql;
  sql.reserve(rows * (row.size() + 2));
  for (size_t r = 0; r < rows; ++r) sql += r ? ", " + row : row;
  return sql;
}

Database::Database(const std::string& path, LookOnly) : path_(path), busy_ms_(0) {
  open(file_uri(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

Database::Database(const std::string& path, bool create, int busy_ms)
    : path_(path), busy_ms_(busy_ms) {
  open(path, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
  sqlite3_busy_timeout(db_, busy_ms);
}

void Database::open(const std::string& name, int flags) {
  refuse_other_than_a_file(path_);
  const int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError({path_, "cannot open: " + reason});
  }
  sqlite3_extended_result_codes(db_, 1);
  // The tables through which the lists read the tallies of each day.
  add_day_tally_tables(db_);
}

Database::~Database() { sqlite3_close_v2(db_); }

void Database::stop_when(bool (*stop)()) {
  stop_ = stop;
  // SQLite's own busy timeout sleeps without looking at anything: this one
  // waits as long, in short sleeps, and gives up when told to stop.
  sqlite3_busy_handler(db_, stop ? &Database::busy : nullptr, this);
  if (!stop) sqlite3_busy_timeout(db_, busy_ms_);
  sqlite3_progress_handler(db_, stop ? kProgressSteps : 0, stop ? &Database::progress : nullptr,
                           this);
}

int Database::busy(void* self, int tries) {
  const auto* db = static_cast<const Database*>(self);
  if (db->stop_()) return 0;
  if (static_cast<int64_t>(tries) * kBusySleepMs >= db->busy_ms_) return 0;
  sqlite3_sleep(kBusySleepMs);
  return 1;
}

int Database::progress(void* self) { return static_cast<const Database*>(self)->stop_() ? 1 : 0; }

void Database::exec(const char* sql, std::string_view what) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    fail(what.empty() ? std::string_view(sql) : what);
}

namespace {

// The errno of the last failed system call on the store's file or on its
// WAL or journal, 0 when neither kept one. SQLite's own system errno is the
// thread's errno after it cleaned up, which by then is often 0 (a write past
// a file-size limit fails with EFBIG, the rollback after it then succeeds).
int last_file_errno(sqlite3* db) {
  int error = 0;
  sqlite3_file* journal = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) == SQLITE_OK &&
      journal && journal->pMethods &&
      journal->pMethods->xFileControl(journal, SQLITE_FCNTL_LAST_ERRNO, &error) == SQLITE_OK &&
      error != 0)
    return error;
  error = 0;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error) != SQLITE_OK) return 0;
  return error;
}

}  // namespace

void Database::fail(std::string_view what) const {
  std::string reason = sqlite3_errmsg(db_);
  const int code = sqlite3_extended_errcode(db_);
  if ((code & 0xFF) == SQLITE_BUSY) reason += " (still locked by another process after the wait)";
  // A file the system would not write or make (a size limit, a full disk):
  // the system's reason, which SQLite's text leaves out.
  const int primary = code & 0xFF;
  if (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN)
    if (const int error =
            sqlite3_system_errno(db_) ? sqlite3_system_errno(db_) : last_file_errno(db_))
      reason += " (" + std::string(std::strerror(error)) + ")";
  throw StoreError({path_, std::string(what) + ": " + reason});
}

Statement::Statement(Database& db, const char* sql) : db_(db) {
  if (sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
      SQLITE_OK)
    db.fail("cannot prepare a query");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) db_.fail("bind");
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK)
    db_.fail("bind");
  return *this;
}

Statement& Statement::bind_static(int index, std::string_view text) {
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) !=
      SQLITE_OK)
    db_.fail("bind");
  return *this;
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
  if (sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK)
    db_.fail("bind");
  return *this;
}

Statement& Statement::bind_null(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) db_.fail("bind");
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3_reset(stmt_);
  db_.fail("cannot read or write");
}

void Statement::run() {
  while (step()) {
  }
  reset();
}

void Statement::reset() { sqlite3_reset(stmt_); }

std::string_view Statement::text(int column) const {
  // Fetched before the byte count, since the conversion to text can change the length. The view
  // points into SQLite's memory and ends with the next step or reset; NULL gives an empty view.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string_view(p, sqlite3_column_bytes(stmt_, column)) : std::string_view();
}

std::string_view Statement::blob(int column) const {
  const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  return p ? std::string_view(p, sqlite3_column_bytes(stmt_, column)) : std::string_view();
}

WriteTransaction::WriteTransaction(Database& db) : db_(db) { db.exec("BEGIN IMMEDIATE"); }

WriteTransaction::WriteTransaction(Database& db, const std::function<void()>& waiting) : db_(db) {
  for (bool told = false;;) {
    const int code = sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (code == SQLITE_OK) return;
    if ((code & 0xFF) != SQLITE_BUSY) db.fail("BEGIN IMMEDIATE");
    if (!told && waiting) waiting();
    told = true;
  }
}

WriteTransaction::~WriteTransaction() {
  // Calls SQLite directly because Database::exec throws, which a destructor must not do.
  if (open_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::commit() {
  // When COMMIT throws, open_ is still true and the destructor rolls back.
  db_.exec("COMMIT");
  open_ = false;
}

}  // namespace glean
