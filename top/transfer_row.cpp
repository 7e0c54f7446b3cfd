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

TransferSink::TransferSink(Database& db, int64_t log_id, std::string_view node)
    : db_(db),
      log_id_(log_id),
      node_(node),
      insert_(db,
              "INSERT INTO transfers (log_id, line, byte_offset, node, date, time, caller_id, "
              "security, direction, file_id, protocol_id, rate, cps, connect_speed, local) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)"),
      find_caller_(db, "SELECT id FROM callers WHERE first_name = ?1 AND last_name = ?2"),
      add_caller_(db, "INSERT INTO callers (first_name, last_name) VALUES (?1, ?2)"),
      find_file_(db, "SELECT id FROM files WHERE name = ?1"),
      add_file_(db, "INSERT INTO files (name) VALUES (?1)"),
      find_protocol_(db, "SELECT id FROM protocols WHERE name = ?1"),
      add_protocol_(db, "INSERT INTO protocols (name) VALUES (?1)") {}

int64_t TransferSink::id_of(Statement& find, Statement& insert,
                            std::unordered_map<std::string, int64_t>& ids, std::string_view a,
                            std::string_view b, bool pair) {
  std::string key(a);
  if (pair) (key += '\0') += b;
  if (auto it = ids.find(key); it != ids.end()) return it->second;
  find.bind(1, a);
  if (pair) find.bind(2, b);
  int64_t id;
  if (find.step()) {
    id = find.integer(0);
    find.reset();
  } else {
    find.reset();
    insert.bind(1, a);
    if (pair) insert.bind(2, b);
    insert.run();
    id = db_.last_insert_id();
  }
  ids.emplace(std::move(key), id);
  return id;
}

void TransferSink::add(const TransferRow& row) {
  const int64_t caller =
      id_of(find_caller_, add_caller_, callers_, row.first_name, row.last_name, true);
  const int64_t file = id_of(find_file_, add_file_, files_, row.file_name);
  const int64_t protocol = id_of(find_protocol_, add_protocol_, protocols_, row.protocol);
  Statement& s = insert_;
  s.bind(1, log_id_).bind(2, row.line).bind(3, row.byte_offset).bind(4, node_);
  if (row.date)
    s.bind(5, iso_date(*row.date));
  else
    s.bind_null(5);
  s.bind(6, row.time).bind(7, caller).bind(8, row.security).bind(9, row.direction);
  s.bind(10, file).bind(11, protocol).bind(12, row.rate);
  if (row.cps)
    s.bind(13, *row.cps);
  else
    s.bind_null(13);
  s.bind(14, row.connect_speed).bind(15, int64_t{row.local});
  s.run();
  ++added_;
}

}  // namespace glean
