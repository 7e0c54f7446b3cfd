#include "top/transfer_row.h"

#include "common/fixed_text.h"

namespace glean {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return strip_trailing_blanks(text);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "HH:MM" at the start of a log line.
std::string line_time(std::string_view line) {
  if (line.size() < 5 || line[2] != ':') return {};
  for (size_t i : {0, 1, 3, 4})
    if (!is_digit(line[i])) return {};
  return std::string(line.substr(0, 5));
}

// Transfers are inserted in batches: one statement run for many rows costs
// less than a run per row.
std::string insert_sql(size_t rows) {
  std::string sql =
      "INSERT INTO transfers (log_id, line, byte_offset, node, date, time, caller_id, security, "
      "direction, file_id, protocol_id, rate, cps, connect_speed, local) VALUES ";
  for (size_t i = 0; i < rows; ++i)
    sql += i ? ", (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)" : "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
  return sql;
}

}  // namespace

std::optional<int64_t> rate_number(std::string_view rate) {
  rate = trim(rate);
  if (rate.empty() || rate.size() > 15) return std::nullopt;
  int64_t value = 0;
  for (char c : rate) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

TransferRow make_transfer_row(const CallerState& state, std::string_view line) {
  const TransferRecord& r = state.record;
  TransferRow row;
  row.date = state.transfer_date();
  row.time = line_time(line);
  row.first_name = strip_trailing_blanks(r.first_name.view());
  row.last_name = strip_trailing_blanks(r.last_name.view());
  row.security = strip_trailing_blanks(r.security.view());
  row.direction = r.direction.view();
  row.file_name = strip_trailing_blanks(r.file_name.view());
  row.protocol = strip_trailing_blanks(r.protocol.view());
  row.rate = trim(r.cps.view());
  row.connect_speed = trim(r.connect_speed.view());
  row.cps = rate_number(row.rate);
  row.local = row.connect_speed == "local" || row.protocol == "local";
  return row;
}

TransferSink::TransferSink(Database& db, int64_t log_id, std::string_view node,
                           const SysopSet& sysops)
    : db_(db),
      log_id_(log_id),
      node_(node),
      sysops_(sysops),
      insert_one_(db, insert_sql(1).c_str()),
      insert_batch_(db, insert_sql(kBatch).c_str()),
      find_caller_(db, "SELECT id, sysop FROM callers WHERE first_name = ?1 AND last_name = ?2"),
      add_caller_(db, "INSERT INTO callers (first_name, last_name, sysop) VALUES (?1, ?2, ?3)"),
      find_file_(db, "SELECT id FROM files WHERE name = ?1"),
      add_file_(db, "INSERT INTO files (name) VALUES (?1)"),
      find_protocol_(db, "SELECT id FROM protocols WHERE name = ?1"),
      add_protocol_(db, "INSERT INTO protocols (name) VALUES (?1)") {
  batch_.reserve(kBatch);
}

int64_t TransferSink::id_of(Statement& find, Statement& insert,
                            std::unordered_map<std::string, int64_t>& ids,
                            const std::string& name) {
  if (auto it = ids.find(name); it != ids.end()) return it->second;
  find.bind(1, name);
  int64_t id;
  if (find.step()) {
    id = find.integer(0);
    find.reset();
  } else {
    find.reset();
    insert.bind(1, name).run();
    id = db_.last_insert_id();
  }
  ids.emplace(name, id);
  return id;
}

TransferSink::Caller TransferSink::caller_of(const TransferRow& row) {
  if (last_caller_ && row.first_name == last_first_ && row.last_name == last_last_)
    return *last_caller_;
  std::string key = row.first_name;
  (key += '\0') += row.last_name;
  Caller caller;
  if (auto it = callers_.find(key); it != callers_.end()) {
    caller = it->second;
  } else {
    find_caller_.bind(1, row.first_name).bind(2, row.last_name);
    if (find_caller_.step()) {
      caller = {find_caller_.integer(0), find_caller_.integer(1) != 0};
      find_caller_.reset();
    } else {
      find_caller_.reset();
      caller.sysop = in_sysop_set(sysops_, row.first_name, row.last_name);
      add_caller_.bind(1, row.first_name).bind(2, row.last_name).bind(3, int64_t{caller.sysop});
      add_caller_.run();
      caller.id = db_.last_insert_id();
    }
    callers_.emplace(std::move(key), caller);
  }
  last_first_ = row.first_name;
  last_last_ = row.last_name;
  last_caller_ = caller;
  return caller;
}

void TransferSink::bind_row(Statement& s, int first, const Pending& p) {
  const TransferRow& row = p.row;
  // Bound without a copy: the batch outlives the insert.
  s.bind(first, log_id_).bind(first + 1, row.line).bind(first + 2, row.byte_offset);
  s.bind_static(first + 3, node_);
  if (row.date)
    s.bind_static(first + 4, std::string_view(p.date, p.date_size));
  else
    s.bind_null(first + 4);
  s.bind_static(first + 5, row.time).bind(first + 6, p.caller).bind_static(first + 7, row.security);
  s.bind_static(first + 8, row.direction).bind(first + 9, p.file).bind(first + 10, p.protocol);
  s.bind_static(first + 11, row.rate);
  if (row.cps)
    s.bind(first + 12, *row.cps);
  else
    s.bind_null(first + 12);
  s.bind_static(first + 13, row.connect_speed).bind(first + 14, int64_t{row.local});
}

void TransferSink::flush_batch() {
  if (batch_.size() == kBatch) {
    for (size_t i = 0; i < kBatch; ++i)
      bind_row(insert_batch_, static_cast<int>(i * kInsertColumns) + 1, batch_[i]);
    insert_batch_.run();
  } else {
    for (const Pending& p : batch_) {
      bind_row(insert_one_, 1, p);
      insert_one_.run();
    }
  }
  batch_.clear();
}

void TransferSink::add(TransferRow&& transfer) {
  Pending& p = batch_.emplace_back();
  p.row = std::move(transfer);
  const TransferRow& row = p.row;
  const Caller caller = caller_of(row);
  p.caller = caller.id;
  p.file = id_of(find_file_, add_file_, files_, row.file_name);
  p.protocol = id_of(find_protocol_, add_protocol_, protocols_, row.protocol);
  if (row.date) p.date_size = format_iso_date(*row.date, p.date);
  ++added_;

  const int64_t day = row.date ? *row.date : kUndatedDay;
  const bool down = row.direction == "D";
  tallies_.count(down ? TallyList::downloads_by_caller : TallyList::uploads_by_caller, caller.id,
                 day, row.local, caller.sysop, std::nullopt);
  if (down) tallies_.count(TallyList::downloads_by_file, p.file, day, row.local, caller.sysop, {});
  // The node's tally is the sum of its protocols' (TallyBook::add_to_store).
  tallies_.count(TallyList::by_protocol, p.protocol, day, row.local, caller.sysop, row.cps);
  if (batch_.size() == kBatch) flush_batch();
}

void TransferSink::finish() {
  flush_batch();
  tallies_.add_to_store(db_, node_);
}

}  // namespace glean
