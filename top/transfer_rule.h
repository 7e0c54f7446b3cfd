#pragma once
// Which transfers a tallied list counts, and by what: the one statement of
// it, read by the import's counting (count_transfer), by the recount from
// the stored transfers (rebuild_tallies) and by the lists counted from the
// transfers themselves (tally_counts.h).
#include <string>
#include <string_view>

namespace glean {

enum class Direction { any, downloads, uploads };
enum class TallyItem { caller, file, protocol, node };

struct TransferRule {
  // The list's number in the store's tallies: kept by every store made, so
  // never changed nor given to another list.
  int tally = 0;
  Direction direction = Direction::any;
  TallyItem item = TallyItem::node;
  // Only transfers of a caller who signed on: a transfer before any sign-on
  // has no caller to rank (it still counts for files, protocols, nodes).
  bool named_caller = false;
  bool rates = false;  // the rates are summed too (for a mean rate)
};

// Whether `rule` counts a transfer of `direction` ("D" or "U").
bool counts(const TransferRule& rule, std::string_view direction);

// The same as an SQL condition on the transfer rows named `rows` (constant
// text of the program, no value from outside).
std::string rule_condition(const TransferRule& rule, std::string_view rows);

// The column of a stored transfer row that holds its item; none for the
// node (a row has its node through its log).
const char* item_column(TallyItem item);

}  // namespace glean
