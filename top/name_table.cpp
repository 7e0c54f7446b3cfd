/*
 * Hands out row ids for names and writes the new names in bulk. id() answers from its cache, then
 * from the table, and otherwise counts up from the largest id found at construction and queues the
 * name; store() empties that queue. The counting holds only while nothing else inserts into the
 * table between construction and the last store().
 */
#include "top/name_table.h"

namespace glean {
namespace {

// An insert of `rows` names with their ids (OR FAIL: values_rows).
std::string insert_sql(const char* table, const char* column, size_t rows) {
  std::string sql = "INSERT OR FAIL INTO ";
  sql += table;
  sql += " (id, ";
  sql += column;
  sql += ") VALUES ";
  sql += values_rows(2, rows);
  return sql;
}

std::string find_sql(const char* table, const char* column) {
  std::string sql = "SELECT id FROM ";
  sql += table;
  sql += " WHERE ";
  sql += column;
  sql += " = ?1";
  return sql;
}

}  // namespace

NameTable::NameTable(Database& db, const char* table, const char* column)
    : find_(db, find_sql(table, column).c_str()),
      insert_one_(db, insert_sql(table, column, 1).c_str()),
      insert_batch_(db, insert_sql(table, column, kBatch).c_str()) {
  std::string last_sql = "SELECT max(id) FROM ";
  last_sql += table;
  Statement last(db, last_sql.c_str());
  // max(id) over an empty table still gives one row, holding NULL, so is_null is what tells an
  // empty table.
  held_none_ = !last.step() || last.is_null(0);
  if (!held_none_) next_id_ = last.integer(0) + 1;
}

int64_t NameTable::id(uint32_t ref, std::string_view name) {
  if (ref >= ids_.size()) ids_.resize(ref + 1, kUnknown);
  int64_t& id = ids_[ref];
  if (id != kUnknown) return id;
  if (!held_none_) {
    find_.bind(1, name);
    const bool found = find_.step();
    if (found) id = find_.integer(0);
    find_.reset();
    if (found) return id;
  }
  id = next_id_++;
  // An offset, not a pointer, because the append below may move the buffer.
  waiting_.push_back({id, waiting_text_.size(), name.size()});
  waiting_text_ += name;
  return id;
}

void NameTable::store() {
  const std::string_view text = waiting_text_;
  const auto bind = [text](Statement& s, int first, const Waiting& w) {
    s.bind(first, w.id).bind(first + 1, text.substr(w.at, w.size));
  };
  size_t i = 0;
  for (; i + kBatch <= waiting_.size(); i += kBatch) {
    // Two parameters a row: row 0 binds 1 and 2, row 31 binds 63 and 64.
    for (size_t j = 0; j < kBatch; ++j)
      bind(insert_batch_, static_cast<int>(2 * j) + 1, waiting_[i + j]);
    insert_batch_.run();
  }
  for (; i < waiting_.size(); ++i) {
    bind(insert_one_, 1, waiting_[i]);
    insert_one_.run();
  }
  waiting_.clear();
  waiting_text_.clear();
}

}  // namespace glean
