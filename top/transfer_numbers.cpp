/*
 * Gives each distinct name a number during the log pass and counts the numbered rows into the
 * tallies. take() and take_call() share the caller numbers and the words, so a caller met in both
 * has one number. take() must come before count_transfer(), which reads the refs and marks it
 * sets. The numbers hold for one TransferNumbers only; the store turns them into its ids.
 */
#include "top/transfer_numbers.h"

#include "top/lists.h"

namespace glean {

uint32_t TransferNumbers::caller_number(const TransferRecord& r) {
  // The record's fields as they are (blanks and all) against the last ones.
  if (last_caller_ != UINT32_MAX && r.first_name.view() == last_first_.view() &&
      r.last_name.view() == last_last_.view())
    return last_caller_;
  const std::string_view first = strip_trailing_blanks(r.first_name.view());
  const std::string_view last = strip_trailing_blanks(r.last_name.view());
  // The zero byte keeps the names apart: "AB" with "C" and "A" with "BC" give different keys.
  key_ = first;
  (key_ += '\0') += last;
  const uint32_t number = callers_.number(key_);
  // Numbers count up from 0, so one equal to the size of the marks is a new caller; both vectors
  // grow together to stay indexed by number.
  if (number == sysop_.size()) {
    sysop_.push_back(in_sysop_set(sysops_, first, last));
    hidden_.push_back(names_ && counted_as(*names_, first, last).hidden);
  }
  last_first_.set(r.first_name.view());
  last_last_.set(r.last_name.view());
  last_caller_ = number;
  return number;
}

uint32_t TransferNumbers::repeat_number(NameNumbers& numbers, std::string_view field,
                                        std::string_view (*cut)(std::string_view),
                                        LastField& last) {
  // The number is tested as well, since an empty first field would equal the still empty last one.
  if (last.number == UINT32_MAX || field != last.field.view()) {
    last.field.set(field);
    last.number = numbers.number(cut(field));
  }
  return last.number;
}

void TransferNumbers::take(TransferRow& row) {
  const TransferRecord& r = row.record;
  row.caller_ref = caller_number(r);
  row.sysop = sysop_[row.caller_ref];
  row.hidden = hidden_[row.caller_ref];
  row.file_ref = files_.number(row.file_name());
  // The record's field may hold only part of a whole protocol name, so that name is looked up
  // directly and last_protocol_ stays as it was.
  row.protocol_ref =
      row.whole_protocol.size()
          ? protocols_.number(row.protocol())
          : repeat_number(protocols_, r.protocol.view(), strip_trailing_blanks, last_protocol_);
  row.security_ref =
      repeat_number(words_, r.security.view(), strip_trailing_blanks, last_security_);
  row.speed_ref = repeat_number(words_, r.connect_speed.view(), trim_blanks, last_speed_);
}

void TransferNumbers::take_call(CallRow& call) {
  const TransferRecord& r = call.record;
  call.caller_ref = caller_number(r);
  call.sysop = sysop_[call.caller_ref];
  call.place_ref = words_.number(call.place.view());
  call.security_ref = words_.number(call.security());
  call.speed_ref = words_.number(call.connect_speed());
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

// A hidden caller 3 with file 5 is also counted under 3 * 2^32 + 5 = 12884901893, which store_id()
// splits again.
void count_transfer(TallyBook& tallies, const TransferRow& row) {
  const int64_t day = row.date ? *row.date : kUndatedDay;
  for (const TransferRule& rule : tally_rules()) {
    if (!counts(rule, row.direction())) continue;
    const int64_t item = item_ref(rule.item, row);
    const std::optional<int64_t> rate = rule.rates ? row.cps : std::nullopt;
    tallies.count(rule.tally, item, day, row.local, row.sysop, rate);
    // A hidden caller's by caller too (the run's numbers: the caller's above
    // the item's).
    if (const int by_caller = row.hidden ? by_caller_tally(rule.tally) : 0)
      tallies.count(by_caller, int64_t{row.caller_ref} << 32 | item, day, row.local, row.sysop,
                    rate);
  }
}

// Has to build the same keys as count_transfer(), or the slots fetched are not those counted.
void prefetch_transfer(const TallyBook& tallies, const TransferRow& row) {
  const int64_t day = row.date ? *row.date : kUndatedDay;
  for (const TransferRule& rule : tally_rules())
    if (counts(rule, row.direction()))
      tallies.prefetch(rule.tally, item_ref(rule.item, row), day, row.local, row.sysop);
}

void count_transfers(TallyBook& tallies, const std::vector<TransferRow>& rows) {
  constexpr size_t kAhead = 4;  // rows: the fetch of a slot takes about as long as counting them
  for (size_t i = 0; i < rows.size(); ++i) {
    // Of 10 rows, row 0 fetches for row 4 and row 5 for row 9; the first four are counted without
    // a fetch.
    if (i + kAhead < rows.size()) prefetch_transfer(tallies, rows[i + kAhead]);
    count_transfer(tallies, rows[i]);
  }
}

}  // namespace glean
