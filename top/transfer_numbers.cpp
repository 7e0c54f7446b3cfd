#include "top/transfer_numbers.h"

#include "top/lists.h"

namespace glean {

uint32_t TransferNumbers::caller_number(const TransferRow& row) {
  // The record's fields as they are (blanks and all) against the last ones.
  const TransferRecord& r = row.record;
  if (last_caller_ != UINT32_MAX && r.first_name.view() == last_first_.view() &&
      r.last_name.view() == last_last_.view())
    return last_caller_;
  key_ = row.first_name();
  (key_ += '\0') += row.last_name();
  const uint32_t number = callers_.number(key_);
  if (number == sysop_.size())
    sysop_.push_back(in_sysop_set(sysops_, row.first_name(), row.last_name()));
  last_first_.set(r.first_name.view());
  last_last_.set(r.last_name.view());
  last_caller_ = number;
  return number;
}

uint32_t TransferNumbers::repeat_number(NameNumbers& numbers, std::string_view field,
                                        std::string_view (*cut)(std::string_view),
                                        LastField& last) {
  if (last.number == UINT32_MAX || field != last.field.view()) {
    last.field.set(field);
    last.number = numbers.number(cut(field));
  }
  return last.number;
}

void TransferNumbers::take(TransferRow& row) {
  const TransferRecord& r = row.record;
  row.caller_ref = caller_number(row);
  row.sysop = sysop_[row.caller_ref];
  row.file_ref = files_.number(row.file_name());
  row.protocol_ref =
      row.whole_protocol.size()
          ? protocols_.number(row.protocol())
          : repeat_number(protocols_, r.protocol.view(), strip_trailing_blanks, last_protocol_);
  row.security_ref =
      repeat_number(words_, r.security.view(), strip_trailing_blanks, last_security_);
  row.speed_ref = repeat_number(words_, r.connect_speed.view(), trim_blanks, last_speed_);
}

namespace {

int64_t item_ref(TallyItem item, const TransferRow& row) {
  switch (item) {
    case TallyItem::caller: return row.caller_ref;
    case TallyItem::file: return row.file_ref;
    case TallyItem::protocol: return row.protocol_ref;
    case TallyItem::node: break;
  }
  return 0;
}

}  // namespace

void count_transfer(TallyBook& tallies, const TransferRow& row) {
  const int64_t day = row.date ? *row.date : kUndatedDay;
  for (const TransferRule& rule : tally_rules())
    if (counts(rule, row.direction()))
      tallies.count(rule.tally, item_ref(rule.item, row), day, row.local, row.sysop,
                    rule.rates ? row.cps : std::nullopt);
}

void prefetch_transfer(const TallyBook& tallies, const TransferRow& row) {
  const int64_t day = row.date ? *row.date : kUndatedDay;
  for (const TransferRule& rule : tally_rules())
    if (counts(rule, row.direction()))
      tallies.prefetch(rule.tally, item_ref(rule.item, row), day, row.local, row.sysop);
}

void count_transfers(TallyBook& tallies, const std::vector<TransferRow>& rows) {
  constexpr size_t kAhead = 4;  // rows: the fetch of a slot takes about as long as counting them
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i + kAhead < rows.size()) prefetch_transfer(tallies, rows[i + kAhead]);
    count_transfer(tallies, rows[i]);
  }
}

}  // namespace glean
