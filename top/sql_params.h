#pragma once
// The values of a statement made of pieces: each piece takes a placeholder
// for its value and the values are bound once the statement is prepared, so
// no value is ever part of the SQL text and no piece counts placeholders.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "top/sqlite_db.h"

namespace glean {

class SqlParams {
 public:
  // The placeholder ("?N") of a new value.
  std::string add(int64_t value);
  std::string add(std::string value);
  // The placeholders of the values, ", " between them.
  std::string add_all(const std::vector<std::string>& values);
  std::string add_all(const std::vector<int64_t>& values);
  void bind(Statement& statement) const;
  // The number of the last value's placeholder, to bind it anew for each
  // run of a statement (a value looked up in turn).
  int last_index() const { return static_cast<int>(values_.size()); }

 private:
  std::vector<std::variant<int64_t, std::string>> values_;
};

}  // namespace glean
