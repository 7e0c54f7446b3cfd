#include "top/transfer_row.h"

#include "common/dos/fixed_text.h"
#include "common/log_rules/transfers.h"
#include "top/lists.h"
#include "top/stated_rate.h"

namespace glean {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Transfers are inserted in batches: one statement run for many rows costs
// less than a run per row (OR FAIL: values_rows).
std::string insert_sql(size_t rows) {
  return "INSERT OR FAIL INTO transfer_rows (log_id, line, byte_offset, day, time, caller_id, "
         "security_id, direction, file_id, protocol_id, cps, rate, connect_speed_id, local) "
         "VALUES " +
         values_rows(14, rows);
}

// The value of a rate in `value`; false when it is not a number. Not an
// optional returned: GCC hands that back through the stack as a byte and
// reads it as a word, which holds the caller until every store before it is
// done (the pass has just copied the record into a new row).
bool rate_value(std::string_view rate, int64_t& value) {
  rate = trim_blanks(rate);
  if (rate.empty() || rate.size() > 15) return false;
  value = 0;
  for (char c : rate) {
    if (!is_digit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

int32_t line_time(std::string_view line) {
  if (line.size() < 5 || line[2] != ':') return -1;
  for (size_t i : {0, 1, 3, 4})
    if (!is_digit(line[i])) return -1;
  return ((line[0] - '0') * 10 + (line[1] - '0')) * 100 + (line[3] - '0') * 10 + (line[4] - '0');
}

std::optional<int64_t> rate_number(std::string_view rate) {
  int64_t value;
  if (!rate_value(rate, value)) return std::nullopt;
  return value;
}

bool rate_columns(std::string_view rate, int64_t& cps, bool& text_is_cps) {
  const bool number = rate_value(rate, cps);
  // The digits of cps again: no leading zero (or the single "0").
  text_is_cps = number && (rate.size() == 1 || rate[0] != '0');
  return number;
}

std::string_view line_rate(std::string_view line, std::string_view protocol) {
  return protocol == "local" ? std::string_view() : stated_rate(line);
}

void fill_transfer_row(TransferRow& row, const CallerState& state, std::string_view line) {
  row.record = state.record;
  if (row.record.protocol.size() == decltype(row.record.protocol)::kMax)
    row.whole_protocol.set(line_protocol(line, row.direction() == "U"));
  row.date = state.transfer_date();
  row.time = line_time(line);
  // The rate the line states, in place of the one the log rules' record
  // carries (a connect speed for an upload, the one before for a download
  // line without its own, "9999" for a local transfer).
  row.record.cps.set(line_rate(line, row.protocol()));
  int64_t cps;
  if (rate_columns(row.rate(), cps, row.rate_is_cps))
    row.cps = cps;
  else
    row.cps.reset();
  row.local = row.connect_speed() == "local" || row.protocol() == "local";
}

TransferSink::TransferSink(Database& db, int64_t log_id, std::string_view node)
    : db_(db),
      log_id_(log_id),
      node_(node),
      insert_one_(db, insert_sql(1).c_str()),
      insert_batch_(db, insert_sql(kBatch).c_str()),
      one_values_(insert_one_.get(), kInsertColumns),
      batch_values_(insert_batch_.get(), kBatch * kInsertColumns),
      find_caller_(db, "SELECT id FROM callers WHERE first_name = ?1 AND last_name = ?2"),
      add_caller_(db, "INSERT INTO callers (first_name, last_name, sysop) VALUES (?1, ?2, ?3)"),
      files_(db, "files", "name"),
      protocols_(db, "protocols", "name"),
      words_(db, "words", "text"),
      days_(db) {}

namespace {

// The slot of `ref` in `ids`, made when it is new.
int64_t& slot_of(std::vector<int64_t>& ids, uint32_t ref, int64_t unknown) {
  if (ref >= ids.size()) ids.resize(ref + 1, unknown);
  return ids[ref];
}

}  // namespace

int64_t TransferSink::caller_id(uint32_t ref, std::string_view first, std::string_view last,
                                bool sysop) {
  int64_t& id = slot_of(callers_, ref, kUnknown);
  if (id != kUnknown) return id;
  find_caller_.bind(1, first).bind(2, last);
  if (find_caller_.step()) {
    // Its SysOp mark is the pass's: the store marked every caller anew for
    // this run's SysOps (sync_sysop_set).
    id = find_caller_.integer(0);
    find_caller_.reset();
  } else {
    find_caller_.reset();
    add_caller_.bind(1, first).bind(2, last);
    add_caller_.bind(3, int64_t{sysop});
    add_caller_.run();
    id = db_.last_insert_id();
  }
  return id;
}

int64_t TransferSink::store_id(int tally, int64_t ref) const {
  if (tally == kCallsByCallerTally) return callers_[static_cast<size_t>(ref)];
  if (tally == kCallsByHourTally) return ref;
  if (tally == kCallsByCallerAndHourTally)
    return caller_hour_item(callers_[static_cast<size_t>(ref / 32)], ref % 32);
  if (const TransferRule* of = find_tally_rule(tally - kByCallerTallies);
      of && by_caller_tally(of->tally) == tally)
    // The run's pair of numbers (count_transfer) as the store's ids.
    return by_caller_item(tally, callers_[static_cast<size_t>(ref >> 32)],
                          store_id(of->tally, ref & 0xFFFFFFFF));
  const TransferRule* rule = find_tally_rule(tally);
  switch (rule ? rule->item : TallyItem::node) {
    case TallyItem::caller: return callers_[static_cast<size_t>(ref)];
    case TallyItem::file: return files_.given(static_cast<uint32_t>(ref));
    case TallyItem::protocol: return protocols_.given(static_cast<uint32_t>(ref));
    case TallyItem::node: break;
  }
  return ref;
}

namespace {

// The direction as a literal, which stays bound from run to run.
std::string_view direction_constant(std::string_view direction) {
  if (direction == "D") return "D";
  if (direction == "U") return "U";
  return {};
}

}  // namespace

void TransferSink::bind_row(BoundValues& s, int first, const TransferRow& row, const Bound& b) {
  s.integer(first, log_id_);
  s.integer(first + 1, row.line);
  s.integer(first + 2, row.byte_offset);
  if (row.date)
    s.integer(first + 3, *row.date);
  else
    s.null(first + 3);
  if (row.time >= 0)
    s.integer(first + 4, row.time);
  else
    s.null(first + 4);
  s.integer(first + 5, b.caller);
  s.integer(first + 6, b.security);
  if (const std::string_view d = direction_constant(row.direction()); d.data())
    s.constant(first + 7, d);
  else
    s.text(first + 7, row.direction());
  s.integer(first + 8, b.file);
  s.integer(first + 9, b.protocol);
  if (row.cps)
    s.integer(first + 10, *row.cps);
  else
    s.null(first + 10);
  if (row.rate_is_cps)
    s.null(first + 11);
  else
    s.text(first + 11, row.rate());
  s.integer(first + 12, b.speed);
  s.integer(first + 13, row.local);
}

void TransferSink::run(Statement& insert, BoundValues& values) {
  if (!values.all_bound()) db_.fail("bind");
  insert.run();
}

void TransferSink::prepare(const TransferRow& row, Bound& b) {
  b.caller = caller_id(row.caller_ref, row.first_name(), row.last_name(), row.sysop);
  b.file = files_.id(row.file_ref, row.file_name());
  b.protocol = protocols_.id(row.protocol_ref, row.protocol());
  b.security = words_.id(row.security_ref, row.security());
  b.speed = words_.id(row.speed_ref, row.connect_speed());
}

void TransferSink::add(const std::vector<TransferRow>& rows) {
  size_t i = 0;
  for (; i + kBatch <= rows.size(); i += kBatch) {
    for (size_t j = 0; j < kBatch; ++j) prepare(rows[i + j], bound_[j]);
    for (size_t j = 0; j < kBatch; ++j)
      bind_row(batch_values_, static_cast<int>(j * kInsertColumns) + 1, rows[i + j], bound_[j]);
    run(insert_batch_, batch_values_);
    // The rows of one statement get ids one after the other, up to the last.
    const int64_t first = db_.last_insert_id() - static_cast<int64_t>(kBatch) + 1;
    for (size_t j = 0; j < kBatch; ++j)
      days_.add(first + static_cast<int64_t>(j), rows[i + j].date);
  }
  for (; i < rows.size(); ++i) {
    prepare(rows[i], bound_[0]);
    bind_row(one_values_, 1, rows[i], bound_[0]);
    run(insert_one_, one_values_);
    days_.add(db_.last_insert_id(), rows[i].date);
  }
  added_ += static_cast<int64_t>(rows.size());
  store_names();
}

void TransferSink::store_names() {
  files_.store();
  protocols_.store();
  words_.store();
}

void TransferSink::finish(TallyBook& tallies) {
  store_names();
  days_.finish();
  tallies.add_to_store(db_, node_, [this](int tally, int64_t ref) { return store_id(tally, ref); });
}

void TransferSink::store_day_tallies(TallyBook& tallies) {
  store_names();
  tallies.add_days_to_store(db_, node_,
                            [this](int tally, int64_t ref) { return store_id(tally, ref); });
}

}  // namespace glean
