#pragma once
// The rows of a list counted from the transfers (a list with a TransferRule):
// rank, the item's name columns (first and last name, file, protocol or
// node), the count of transfers and, where the rule sums the rates, their
// mean. Ranks follow the count, most first; ties in the byte order of the
// names (first name, then last name), file, protocol or node.
#include <vector>

#include "top/lists.h"

namespace glean {

std::vector<ListRow> transfer_list_rows(Database& db, const ListInfo& list,
                                        const BoardQuery& query);

}  // namespace glean
