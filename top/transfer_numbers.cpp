#include "top/transfer_numbers.h"

namespace glean {

uint32_t TransferNumbers::caller_number(const TransferRow& row) {
  if (last_caller_ != UINT32_MAX && row.first_name() == last_first_.view() &&
      row.last_name() == last_last_.view())
    return last_caller_;
  key_ = row.first_name();
  (key_ += '\0') += row.last_name();
  const uint32_t number = callers_.number(key_);
  if (number == sysop_.size())
    sysop_.push_back(in_sysop_set(sysops_, row.first_name(), row.last_name()));
  last_first_.set(row.first_name());
  last_last_.set(row.last_name());
  last_caller_ = number;
  return number;
}

void TransferNumbers::take(TransferRow& row) {
  row.caller_ref = caller_number(row);
  row.sysop = sysop_[row.caller_ref];
  row.file_ref = files_.number(row.file_name());
  row.protocol_ref = protocols_.number(row.protocol());
}

void count_transfer(TallyBook& tallies, const TransferRow& row) {
  const int64_t day = row.date ? *row.date : kUndatedDay;
  const bool down = row.direction() == "D";
  tallies.count(down ? TallyList::downloads_by_caller : TallyList::uploads_by_caller,
                row.caller_ref, day, row.local, row.sysop, std::nullopt);
  if (down)
    tallies.count(TallyList::downloads_by_file, row.file_ref, day, row.local, row.sysop, {});
  // The node's tally is the sum of its protocols' (TallyBook::add_to_store).
  tallies.count(TallyList::by_protocol, row.protocol_ref, day, row.local, row.sysop, row.cps);
}

}  // namespace glean
