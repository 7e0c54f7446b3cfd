#pragma once
// What a list is asked for (its period, nodes, length and who is left out)
// and what it answers: rows of cells in the order of the list's columns.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "top/name_rules.h"
#include "top/period.h"
#include "top/sysop_set.h"

namespace glean {

struct BoardQuery {
  Period period;
  int64_t top = 10;
  std::vector<std::string> nodes;  // empty: every node
  std::vector<PersonName> sysops;  // left out unless with_sysop
  bool with_sysop = false;
  bool with_local = false;
  NameRules names;  // hidden (unless with_hidden) and merged callers
  bool with_hidden = false;
};

// A cell: none (an empty CSV field, null in JSON), a number, or text as the
// log spells it (CP437).
using Cell = std::variant<std::monostate, int64_t, std::string>;
// A row holds a cell per column of its list; cells past them are drawn for
// people only, in the text table and the bulletin (the hours' bars), not
// in CSV or JSON, whose readers have the numbers.
using ListRow = std::vector<Cell>;

// Standard competition ranks (1, 2, 2, 4) of counts met most first, for a
// list that shows every row whose rank is at most `top`.
class Ranking {
 public:
  explicit Ranking(int64_t top) : top_(top) {}
  // The rank of the next row, with `count`; none once the ranks passed top.
  std::optional<int64_t> next(int64_t count);

 private:
  int64_t top_, rows_ = 0, rank_ = 0, last_count_ = 0;
};

}  // namespace glean
