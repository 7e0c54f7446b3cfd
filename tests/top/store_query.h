#pragma once
// Looks into a test's glean.db: counts and rows, through the store's own
// statement wrapper.
#include <filesystem>
#include <string>
#include <vector>

#include "top/schema.h"
#include "top/sqlite_db.h"

namespace glean::top_test {

inline int64_t store_integer(const char* sql) {
  Database db(kStoreName, false, kBusyTimeoutMs);
  Statement s(db, sql);
  return s.step() ? s.integer(0) : -1;
}

// 0 also for a store that is not there yet or has no tables yet (an import
// killed before it made them leaves it so).
inline int64_t stored_transfers() {
  if (!std::filesystem::exists(kStoreName)) return 0;
  if (store_integer("SELECT count(*) FROM sqlite_schema WHERE name = 'transfers'") == 0) return 0;
  return store_integer("SELECT count(*) FROM transfers");
}

// Every stored transfer once: no two rows from the same place of one log.
inline int64_t doubled_transfers() {
  return store_integer(
      "SELECT count(*) - (SELECT count(*) FROM (SELECT DISTINCT log_id, byte_offset FROM "
      "transfers)) FROM transfers");
}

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
inline int64_t stored_calls() {
  if (!std::filesystem::exists(kStoreName)) return 0;
  if (store_integer("SELECT count(*) FROM sqlite_schema WHERE name = 'call_rows'") == 0) return 0;
  return store_integer("SELECT count(*) FROM call_rows");
}

inline int64_t doubled_calls() {
  return store_integer(
      "SELECT count(*) - (SELECT count(*) FROM (SELECT DISTINCT log_id, byte_offset FROM "
      "call_rows)) FROM call_rows");
}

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

}  // namespace glean::top_test
