#pragma once
// What the log pass adds to each transfer and call it makes: numbers for
// its caller, file, protocol, security and connect speed (in the order the
// run meets them) and the caller's SysOp mark, so the store turns numbers
// into its ids (once a name) and counts the tallies by number. In the pass,
// not in the storing thread: the store, which stores and counts every row,
// is the busier of the two threads.
#include <cstdint>
#include <string>
#include <vector>

#include "top/call_row.h"
#include "top/name_numbers.h"
#include "top/name_rules.h"
#include "top/sysop_set.h"
#include "top/tallies.h"
#include "top/transfer_row.h"

namespace glean {

class TransferNumbers {
 public:
  // The callers that `names` hide are marked (none without them).
  explicit TransferNumbers(const SysopSet& sysops, const NameRules* names = nullptr)
      : sysops_(sysops), names_(names) {}
  // Numbers `row`.
  void take(TransferRow& row);
  // Numbers a call's caller and texts (places with the words).
  void take_call(CallRow& call);

 private:
  uint32_t caller_number(const TransferRecord& record);

  const SysopSet& sysops_;
  const NameRules* names_;
  // A record field as it was (blanks and all) and the number of its text,
  // the last one met: most transfers repeat the protocol, security and
  // connect speed of the one before.
  struct LastField {
    FieldText<26> field;
    uint32_t number = UINT32_MAX;
  };
  // The number of `field`'s text as `cut` makes it, looked up only when the
  // field is not the last one again.
  static uint32_t repeat_number(NameNumbers& numbers, std::string_view field,
                                std::string_view (*cut)(std::string_view), LastField& last);

  NameNumbers callers_, files_, protocols_;
  NameNumbers words_;  // securities, connect speeds and places, as the store keeps them
  LastField last_protocol_, last_security_, last_speed_;
  std::vector<bool> sysop_, hidden_;  // by caller number
  std::string key_;
  // Transfers come in runs of one caller: the last one's record fields.
  FieldText<16> last_first_;
  FieldText<26> last_last_;
  uint32_t last_caller_ = UINT32_MAX;
};

// Counts a numbered row into `tallies` (their items the run's numbers).
void count_transfer(TallyBook& tallies, const TransferRow& row);
// Fetches the tallies that count_transfer() of `row` changes into the cache.
void prefetch_transfer(const TallyBook& tallies, const TransferRow& row);
// Counts the rows of a batch, each one's tallies fetched a few rows ahead.
void count_transfers(TallyBook& tallies, const std::vector<TransferRow>& rows);

}  // namespace glean
