#pragma once
// Looks into a test's glean.db: counts and rows, through the store's own
// statement wrapper.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/top/top_test_support.h"
#include "top/schema.h"
#include "top/sqlite_db.h"

namespace glean::top_test {

inline int64_t store_integer(const char* sql) {
  Database db(kStoreName, false, kBusyTimeoutMs);
  Statement s(db, sql);
  return s.step() ? s.integer(0) : -1;
}

// The rows of `table` (a table or view of the store); 0 also for a store
// that is not there yet or has no tables yet (an import killed before it
// made them leaves it so).
inline int64_t rows_of(const std::string& table) {
  if (!std::filesystem::exists(kStoreName)) return 0;
  if (store_integer(("SELECT count(*) FROM sqlite_schema WHERE name = '" + table + "'").c_str()) ==
      0)
    return 0;
  return store_integer(("SELECT count(*) FROM " + table).c_str());
}

// How many rows of `table` more than once: each row is of one place of one
// log (its log and byte offset).
inline int64_t doubled_rows_of(const std::string& table) {
  return store_integer(("SELECT count(*) - (SELECT count(*) FROM (SELECT DISTINCT log_id, "
                        "byte_offset FROM " +
                        table + ")) FROM " + table)
                           .c_str());
}

inline int64_t stored_transfers() { return rows_of("transfers"); }
// Every stored transfer once: no two rows from the same place of one log.
inline int64_t doubled_transfers() { return doubled_rows_of("transfers"); }

// "first last file date" of each transfer, in log order.
inline std::vector<std::string> stored_rows() {
  Database db(kStoreName, false, kBusyTimeoutMs);
  Statement s(db,
              "SELECT c.first_name || ' ' || c.last_name || ' ' || f.name || ' ' || "
              "ifnull(t.date, '-') FROM transfers t JOIN callers c ON c.id = t.caller_id "
              "JOIN files f ON f.id = t.file_id ORDER BY t.log_id, t.byte_offset");
  std::vector<std::string> rows;
  while (s.step()) rows.emplace_back(s.text(0));
  return rows;
}

// Calls as stored, like the transfers above.
inline int64_t stored_calls() { return rows_of("call_rows"); }
inline int64_t doubled_calls() { return doubled_rows_of("call_rows"); }

// "node date time first last|place|security|speed downloads uploads" of
// each call, in log order.
inline std::vector<std::string> stored_call_rows() {
  Database db(kStoreName, false, kBusyTimeoutMs);
  Statement s(db,
              "SELECT node || ' ' || ifnull(date, '-') || ' ' || time || ' ' || first_name || ' ' "
              "|| last_name || '|' || place || '|' || security || '|' || connect_speed || ' ' || "
              "downloads || ' ' || uploads FROM calls ORDER BY log_id, byte_offset");
  std::vector<std::string> rows;
  while (s.step()) rows.emplace_back(s.text(0));
  return rows;
}

// Imports `log` whole into a new store with `import`, then again from a new
// store for each of `steps`: the log grown that many bytes at a time, an
// import after each growth. Each way `stored()` must give what the one
// import gave, with no row stored twice (`doubled()`).
template <class Import, class Stored, class Doubled>
void expect_steps_store_as_one_import(const Board& board, const std::string& log,
                                      std::initializer_list<size_t> steps, Import import,
                                      Stored stored, Doubled doubled) {
  board.write_log("001", log);
  ASSERT_EQ(import().status, 0);
  const auto whole = stored();
  for (const size_t step : steps) {
    std::filesystem::remove(kStoreName);
    for (size_t at = 0; at < log.size(); at += step) {
      board.write_log("001", log.substr(0, at));
      ASSERT_EQ(import().status, 0) << at;
    }
    board.write_log("001", log);
    ASSERT_EQ(import().status, 0);
    EXPECT_EQ(stored(), whole) << "steps of " << step;
    EXPECT_EQ(doubled(), 0);
  }
}

}  // namespace glean::top_test
