#pragma once
// A transfer as the store holds it, and the sink that stores the transfers of
// one import run (callers, files and protocols by number, looked up once).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/fixed_text.h"
#include "common/log_rules/transfer_record.h"
#include "top/bound_values.h"
#include "top/caller_state.h"
#include "top/name_table.h"
#include "top/sqlite_db.h"
#include "top/sysop_set.h"
#include "top/tallies.h"
#include "top/transfer_days.h"

namespace glean {

// `text` without blanks at its start and end.
inline std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return strip_trailing_blanks(text);
}

// Its texts are those of the log rules' record at the transfer line, kept
// as that fixed-width record is (a row is copied whole a few times on its
// way to the store, without an allocation or a copy per field) and cut to
// what is stored when they are looked at.
struct TransferRow {
  int64_t line = 0, byte_offset = 0;
  std::optional<Day> date;
  int32_t time = -1;  // HH * 100 + MM from "HH:MM"; -1: the line had none
  TransferRecord record;
  // The protocol as the line names it when the record's field is full (and
  // may have cut it); empty otherwise.
  FieldText<64> whole_protocol;
  std::optional<int64_t> cps;
  bool rate_is_cps = false;  // the rate is the digits of cps (and need not be stored)
  bool local = false;
  // Set before it is stored (TransferNumbers): the run's numbers of the caller,
  // file, protocol, security and connect speed, whether the caller is a
  // SysOp, and whether its name is hidden (counted by caller too).
  uint32_t caller_ref = 0, file_ref = 0, protocol_ref = 0, security_ref = 0, speed_ref = 0;
  bool sysop = false;
  bool hidden = false;

  // Names, file, protocol and security without trailing blanks; rate and
  // connect speed without blanks on either side.
  std::string_view first_name() const { return strip_trailing_blanks(record.first_name.view()); }
  std::string_view last_name() const { return strip_trailing_blanks(record.last_name.view()); }
  std::string_view security() const { return strip_trailing_blanks(record.security.view()); }
  std::string_view direction() const { return record.direction.view(); }
  std::string_view file_name() const { return strip_trailing_blanks(record.file_name.view()); }
  std::string_view protocol() const {
    return strip_trailing_blanks(whole_protocol.size() ? whole_protocol.view()
                                                       : record.protocol.view());
  }
  std::string_view rate() const { return trim_blanks(record.cps.view()); }
  std::string_view connect_speed() const { return trim_blanks(record.connect_speed.view()); }
};

// Fills `row` (a new one) with the transfer that the record in `state` now
// holds, from its transfer line `line`.
void fill_transfer_row(TransferRow& row, const CallerState& state, std::string_view line);

// "HH:MM" at the start of a log line as HH * 100 + MM (the digits as they
// are, 24:10 too); -1 when there is none.
int32_t line_time(std::string_view line);

// The numeric value of a rate ("1650", " 9600"); nothing for other text.
std::optional<int64_t> rate_number(std::string_view rate);

// The rate a transfer line states as the store keeps it: true with the
// number in `cps` when it is one, and whether the text is its digits (and
// need not be stored). `rate` as the record's field holds it (cut to its
// width), blanks trimmed. (Not an optional returned: see rate_value.)
bool rate_columns(std::string_view rate, int64_t& cps, bool& text_is_cps);
// The record field's text of the rate that transfer line `line` states
// (none for a local transfer, whose protocol is "local").
std::string_view line_rate(std::string_view line, std::string_view protocol);

// Stores the transfers of one node run (numbered before they come); finish()
// stores what is still waiting and adds the run's tallies, in the same
// transaction.
class TransferSink {
 public:
  TransferSink(Database& db, int64_t log_id, std::string_view node);
  // Stores `rows`, which stay unchanged until the call returns.
  void add(const std::vector<TransferRow>& rows);
  void finish(TallyBook& tallies);
  // Stores the tallies kept per day (mid-run, when they hold many days).
  void store_day_tallies(TallyBook& tallies);
  int64_t added() const { return added_; }
  // The rows from now on belong to log row `log_id`.
  void set_log(int64_t log_id) { log_id_ = log_id; }
  // The store's ids of the run's numbers of a caller and of a word
  // (security, connect speed, place), made when they are new: for the calls.
  int64_t caller_id(uint32_t ref, std::string_view first, std::string_view last, bool sysop);
  int64_t word_id(uint32_t ref, std::string_view text) { return words_.id(ref, text); }
  // Inserts the new names that ids were given to (before anything reads
  // their tables).
  void store_names();

 private:
  static constexpr size_t kBatch = 64;  // rows a statement run
  static constexpr size_t kInsertColumns = 14;
  static constexpr int64_t kUnknown = -1;
  // The ids of a row about to be bound.
  struct Bound {
    int64_t caller = 0, file = 0, protocol = 0, security = 0, speed = 0;
  };
  void bind_row(BoundValues& s, int first, const TransferRow& row, const Bound& b);
  void run(Statement& insert, BoundValues& values);
  void prepare(const TransferRow& row, Bound& b);
  int64_t store_id(int tally, int64_t ref) const;

  Database& db_;
  int64_t log_id_;
  std::string node_;
  Statement insert_one_, insert_batch_;
  BoundValues one_values_, batch_values_;
  Bound bound_[kBatch];
  Statement find_caller_, add_caller_;
  // The store's ids of the callers by the run's numbers (kUnknown: not
  // looked up yet).
  std::vector<int64_t> callers_;
  NameTable files_, protocols_, words_;
  TransferDays days_;
  int64_t added_ = 0;
};

}  // namespace glean
