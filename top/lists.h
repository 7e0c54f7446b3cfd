#pragma once
// The lists a user can ask for, one row each: its name, its columns, which
// transfers it counts and by what (when it is tallied), how its rows are
// made, and its look in a bulletin. `show`, `bulletin` and every other
// output read this table; a new list is a new row (and its query).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "top/list_query.h"
#include "top/sqlite_db.h"
#include "top/transfer_rule.h"

namespace glean {

enum class CellKind { text, number };

struct Column {
  std::string_view name;     // CSV's header and JSON's key
  std::string_view heading;  // the text table's
  CellKind kind;
};

// A column of the bulletin: `count` cells from column `first` on, joined by
// a blank, in `width` columns after `gap` blanks; numbers to the right.
struct BoardColumn {
  std::string_view heading;
  size_t width;
  size_t first, count = 1;
  size_t gap = 1;
  // The last column of a line may run past its width up to the line's end
  // (a caller's whole name after the short columns), so the heading keeps
  // room for the period.
  bool to_line_end = false;
};

struct ListInfo;
// The rows of a list for a query, in their order.
using ListRows = std::vector<ListRow> (*)(Database& db, const ListInfo& list,
                                          const BoardQuery& query);

struct ListInfo {
  std::string_view name;   // on the command line
  std::string_view about;  // for --help
  std::string_view none;   // an empty list: "no downloads" (in this period)
  std::vector<Column> columns;
  // A list counted in the store's tallies: the transfers it counts.
  std::optional<TransferRule> transfers;
  ListRows rows;
  std::string_view board_title;  // the bulletin's box: "<title> for <board>"
  std::vector<BoardColumn> board;
  // Cells of a row past its columns, drawn for people only (list_query.h).
  size_t drawn_cells = 0;
  // Every row is always shown (the 24 hours of a day): a number of places
  // (--top, the index's few) does not cut it.
  bool whole = false;
};

const std::vector<ListInfo>& list_infos();
const ListInfo* find_list(std::string_view name);
// The names of the lists, ", " between them (for messages).
std::string list_names();
// The rules of the tallied lists, and the one of tally number `tally`.
const std::vector<TransferRule>& tally_rules();
const TransferRule* find_tally_rule(int tally);

}  // namespace glean
