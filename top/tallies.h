#pragma once
// Tallies: the transfers counted per list, day, node, local and SysOp, so a
// leader board over a million transfers adds up a few thousand numbers
// instead of reading every transfer. An import counts its own transfers in
// memory and adds them to the store in the same transaction as the
// transfers themselves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "top/sqlite_db.h"

namespace glean {

// The lists as the tallies number them.
enum class TallyList : int {
  downloads_by_caller = 1,
  uploads_by_caller,
  downloads_by_file,
  by_protocol,
  by_node
};

constexpr int64_t kUndatedDay = -1;  // the day of a transfer without a date

class TallyBook {
 public:
  void count(TallyList list, int64_t item, int64_t day, bool local, bool sysop,
             std::optional<int64_t> cps);
  // Adds the counts to the store's tallies of `node`.
  void add_to_store(Database& db, std::string_view node) const;

 private:
  // An open-addressing table: a board run counts a few thousand keys a
  // million times, and a node-based map spends more on its nodes than on
  // the counting.
  struct Slot {
    uint64_t key = 0;  // list, local, sysop and day; 0: the slot is free
    int64_t item = 0;
    int64_t transfers = 0, cps_sum = 0, cps_count = 0;
  };
  Slot& slot(uint64_t key, int64_t item);
  void grow();

  std::vector<Slot> slots_ = std::vector<Slot>(4096);
  size_t used_ = 0;
};

// Counts every tally again from the transfers (after the SysOp marks changed).
void rebuild_tallies(Database& db);

}  // namespace glean
