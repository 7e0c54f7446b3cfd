#pragma once
// A transfer as the store holds it, and the sink that stores the transfers of
// one import run (callers, files and protocols by number, looked up once).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "top/caller_state.h"
#include "top/sqlite_db.h"
#include "top/sysop_set.h"
#include "top/tallies.h"

namespace glean {

struct TransferRow {
  int64_t line = 0, byte_offset = 0;
  std::optional<Day> date;
  std::string time;  // "HH:MM" or empty
  std::string first_name, last_name, security, direction, file_name, protocol, rate, connect_speed;
  std::optional<int64_t> cps;
  bool local = false;
};

// The row of the transfer that the record in `state` now holds, from its
// transfer line `line`. Names, file and protocol lose trailing blanks; rate
// and connect speed blanks on both sides.
TransferRow make_transfer_row(const CallerState& state, std::string_view line);

// The numeric value of a rate ("1650", " 9600"); nothing for other text.
std::optional<int64_t> rate_number(std::string_view rate);

// Stores the transfers of one node run and counts them into its tallies;
// finish() stores what is still waiting and adds the tallies, in the same
// transaction.
class TransferSink {
 public:
  TransferSink(Database& db, int64_t log_id, std::string_view node, const SysopSet& sysops);
  void add(TransferRow&& row);
  void finish();
  int64_t added() const { return added_; }

 private:
  struct Caller {
    int64_t id;
    bool sysop;
  };
  // A transfer waiting for its batch, with its numbers.
  struct Pending {
    TransferRow row;
    int64_t caller = 0, file = 0, protocol = 0;
    char date[10];
    size_t date_size = 0;
  };
  static constexpr size_t kBatch = 256;
  static constexpr size_t kInsertColumns = 15;
  void bind_row(Statement& s, int first, const Pending& p);
  void flush_batch();
  Caller caller_of(const TransferRow& row);
  int64_t id_of(Statement& find, Statement& insert, std::unordered_map<std::string, int64_t>& ids,
                const std::string& name);

  Database& db_;
  int64_t log_id_;
  std::string node_;
  const SysopSet& sysops_;
  Statement insert_one_, insert_batch_;
  std::vector<Pending> batch_;
  Statement find_caller_, add_caller_, find_file_, add_file_, find_protocol_, add_protocol_;
  std::unordered_map<std::string, Caller> callers_;
  std::unordered_map<std::string, int64_t> files_, protocols_;
  // Transfers come in runs of one caller: the last one is kept at hand.
  std::string last_first_, last_last_;
  std::optional<Caller> last_caller_;
  TallyBook tallies_;
  int64_t added_ = 0;
};

}  // namespace glean
