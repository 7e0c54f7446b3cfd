/*
 * Turns counts fed in descending order into ranks, shared by equal counts.
 */
#include "top/list_query.h"

namespace glean {

std::optional<int64_t> Ranking::next(int64_t count) {
  ++rows_;
  if (rows_ == 1 || count != last_count_) rank_ = rows_;
  last_count_ = count;
  // With top 2, counts 9, 7, 7, 4 give 1, 2, 2, none.
  if (rank_ > top_) return std::nullopt;
  return rank_;
}

}  // namespace glean
