#pragma once
// The store's ids of one table of names (files, protocols, words) for the
// numbers one import run gives its names (name_numbers.h): each looked up
// once, and a name the store lacks given its id here (the one SQLite would
// give: one past the largest) and inserted with the others of its batch, in
// one statement run for many names instead of a lookup and an insert each.
// A table that held no names when the run began holds none of the run's
// names but those it gave ids: they are not looked up.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "top/sqlite_db.h"

namespace glean {

class NameTable {
 public:
  // `table` and `column` are the store's own (literals of this program).
  NameTable(Database& db, const char* table, const char* column);
  // The id of run number `ref`, whose text is `name`.
  int64_t id(uint32_t ref, std::string_view name);
  // Inserts the names given ids since the last call: before the run's end,
  // and before anything reads the table.
  void store();
  // The id run number `ref` was given (id() has been asked for it).
  int64_t given(uint32_t ref) const { return ids_[ref]; }

 private:
  static constexpr size_t kBatch = 32;  // names a statement run
  static constexpr int64_t kUnknown = -1;

  Statement find_, insert_one_, insert_batch_;
  std::vector<int64_t> ids_;  // by run number; kUnknown: not looked up yet
  int64_t next_id_ = 1;
  bool held_none_ = false;  // the table was empty when the run began
  // The names waiting to be inserted, one after the other, with their ids.
  std::string waiting_text_;
  struct Waiting {
    int64_t id;
    size_t at, size;
  };
  std::vector<Waiting> waiting_;
};

}  // namespace glean
