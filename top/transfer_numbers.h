#pragma once
// What the log pass adds to each transfer it hands to the store: numbers for
// its caller, file and protocol (in the order the run meets them), the
// caller's SysOp mark, and its count in the run's tallies. Done in the
// reading thread, so the storing thread only turns numbers into the store's
// ids (once a name) and writes the rows.
#include <cstdint>
#include <string>
#include <vector>

#include "top/name_numbers.h"
#include "top/sysop_set.h"
#include "top/tallies.h"
#include "top/transfer_row.h"

namespace glean {

class TransferNumbers {
 public:
  explicit TransferNumbers(const SysopSet& sysops) : sysops_(sysops) {}
  // Numbers `row` and counts it.
  void take(TransferRow& row);
  // The counts of the rows taken (their items are the run's numbers).
  TallyBook& tallies() { return tallies_; }

 private:
  uint32_t caller_number(const TransferRow& row);

  const SysopSet& sysops_;
  NameNumbers callers_, files_, protocols_;
  std::vector<bool> sysop_;  // by caller number
  std::string key_;
  // Transfers come in runs of one caller: the last one is kept at hand.
  FieldText<16> last_first_;
  FieldText<26> last_last_;
  uint32_t last_caller_ = UINT32_MAX;
  TallyBook tallies_;
};

}  // namespace glean
