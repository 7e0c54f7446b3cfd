#pragma once
// The transfers of each day as runs of row ids (table transfer_days): a log
// is read in the order it was written, so a day's transfers of one run are
// stored one after the other and a day of a node run is a run or a few.
// A list counted from the transfers themselves over a period (SysOps other
// than those the store marked, a store whose ids are too large for the
// tallies by caller) reads the period's days through them, without an index
// on the day that every import would keep up transfer by transfer; and the
// stored days' first and last are read from them.
#include <cstdint>
#include <optional>
#include <vector>

#include "top/civil_date.h"
#include "top/sqlite_db.h"

namespace glean {

class TransferDays {
 public:
  explicit TransferDays(Database& db);
  // The transfer of row `id` (ids as they are stored: one more each) on `day`.
  void add(int64_t id, std::optional<Day> day);
  // Stores the runs still waiting.
  void finish();

 private:
  struct Run {
    int64_t day = 0, first = 0, last = 0;
  };
  static constexpr size_t kWaiting = 256;  // runs stored at once
  void store();

  Statement insert_;
  std::optional<Run> open_;
  std::vector<Run> waiting_;
};

}  // namespace glean
