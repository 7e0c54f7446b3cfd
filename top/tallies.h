#pragma once
// Tallies: the transfers counted per list, item, node, local and SysOp, so
// a leader board over millions of transfers adds up a few thousand numbers
// instead of reading every transfer. Each list is counted for all days at
// once (kAllDays, rows of table tallies, for all nodes; the list of nodes
// for each node), and per day: a row of day_tallies per list, day and node
// (or a few) holds the day's counts of every item (day_tallies.h), so that
// a period adds up a row per day and node, and an import writes a few rows
// a day, not one per
// item (a busy board's files are each downloaded on few days, so a row
// per item and day would be about a row per transfer). An import counts
// its own transfers in memory and adds them to the store in the same
// transaction as the transfers themselves. A list is numbered by its rule's
// tally number (lists.h); which transfers it counts is its rule's
// (transfer_rule.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "top/sqlite_db.h"

namespace glean {

// The calls' tallies, beside the lists' (lists.h): each call once, in
// `transfers`, by caller (with the call's downloads and uploads in cps_sum
// and cps_count) and by hour of the day (item 0-23, kNoHour for a call
// without a time). Numbers kept by every store made.
constexpr int kCallsByCallerTally = 6;
constexpr int kCallsByHourTally = 7;
constexpr int64_t kNoHour = 24;
// And by caller and hour (item: the caller's id * 32 + the hour), so that
// the hours of the calls of a few callers (a hidden name, another SysOp) are
// added up from the day's tallies, not counted from every call.
constexpr int kCallsByCallerAndHourTally = 8;
// An hour past kNoHour (a clock that gave 25:10) is 31, which no list shows.
constexpr int64_t caller_hour_item(int64_t caller, int64_t hour) {
  return caller * 32 + (hour >= 0 && hour <= kNoHour ? hour : 31);
}

// Beside each list of files, protocols or nodes, the transfers of the
// hidden callers (name_rules.h) by caller as well (tally number its own +
// kByCallerTallies; the item the caller's id * 2^32 + the file's or
// protocol's id, or the caller's id alone for the nodes), so that a list
// takes their transfers off its tallies instead of counting the period's
// transfers. Kept per day only, and counted again whenever the names hidden
// or merged change (rebuild_hidden_tallies).
constexpr int kByCallerTallies = 8;
// The tally by caller of `list`; 0 for a list of callers (and the calls').
int by_caller_tally(int list);
// Its item for `caller` and `item`; -1 when the ids do not fit (callers
// from 2^31 on, files or protocols from 2^32 on: such a store's lists count
// the transfers themselves when names are hidden).
int64_t by_caller_item(int list, int64_t caller, int64_t item);
constexpr int64_t kByCallerIdLimit = int64_t{1} << 31, kItemIdLimit = int64_t{1} << 32;

constexpr int64_t kUndatedDay = -1;  // the day of a transfer without a date
constexpr int64_t kAllDays = -2;     // the day of a tally that counts every day
// The node of a tally over all days that counts every node (the lists ask
// for all nodes most): a list's rows for all time are as many as its items,
// not its items times the nodes.
constexpr const char* kAllNodes = "";

// Whether tally `list` is kept for all days too (every list of transfers;
// every list is kept per day).
bool tallied_for_all_days(int list);
// Whether its rows for all days are for all nodes (all but the list of
// nodes, which keeps each node's).
bool tallied_across_nodes(int list);

class TallyBook {
 public:
  void count(int list, int64_t item, int64_t day, bool local, bool sysop,
             std::optional<int64_t> cps);
  // Adds `n`, `sum` and `count` to the tally's transfers, cps_sum and
  // cps_count (the calls' tallies: calls, downloads, uploads).
  void add(int list, int64_t item, int64_t day, bool local, bool sysop, int64_t n, int64_t sum,
           int64_t count);
  // A hint that count() of these comes soon: the slot is fetched into the
  // cache meanwhile (a day's table is larger than the cache near the core,
  // and its slots are met in no order). Only for the day in hand.
  void prefetch(int list, int64_t item, int64_t day, bool local, bool sysop) const;
  // Adds the counts to the store's tallies of `node`, each item as
  // `store_id` numbers it (the counts may use numbers of their own).
  void add_to_store(Database& db, std::string_view node,
                    const std::function<int64_t(int, int64_t)>& store_id);
  // Whether the counts kept per day hold more than a few days' slots; if
  // so, add_days_to_store() adds them to the store and drops them from
  // memory, so the memory of an import does not grow with the days of its
  // log. (The counts for all days stay: they are as many as the names.)
  bool holds_many_days() const;
  // The slots its counts take (of about 40 bytes each).
  size_t slots() const;
  void add_days_to_store(Database& db, std::string_view node,
                         const std::function<int64_t(int, int64_t)>& store_id);

  struct Slot {
    uint64_t key = 0;  // list, local, sysop and day; 0: the slot is free
    int64_t item = 0;
    int64_t transfers = 0, cps_sum = 0, cps_count = 0;
  };

 private:
  // The counts of one day, in an open-addressing table: a log comes in runs
  // of one day, so the table in hand has a few thousand keys and stays in
  // the cache, where one table of a whole board's keys would not.
  struct DayTable {
    std::vector<Slot> slots = std::vector<Slot>(256);
    size_t used = 0;
    Slot& slot(uint64_t key, int64_t item);
    void grow();
  };
  DayTable& table_of(int64_t day);
  void store(Database& db, std::string_view node,
             const std::function<int64_t(int, int64_t)>& store_id);
  // Every day's counts but, with `keep_in_hand`, those of the day in hand.
  void store_days(Database& db, std::string_view node,
                  const std::function<int64_t(int, int64_t)>& store_id, bool keep_in_hand);
  size_t slots_in_hand() const;
  static void write_rows(Database& db, std::string_view node, const std::vector<Slot>& counts);
  static void bump(DayTable& table, int list, int64_t item, int64_t day, bool local, bool sysop,
                   int64_t n, int64_t sum, int64_t count);

  DayTable all_days_;  // the counts of the lists tallied for all days at once
  std::unordered_map<int64_t, size_t> day_tables_;  // index in tables_
  std::vector<DayTable> tables_;
  int64_t day_ = 0;
  DayTable* current_ = nullptr;  // the table of day_
};

// Counts every tally again from the transfers and calls (after the SysOp
// marks changed, and when the store is upgraded).
void rebuild_tallies(Database& db);
// The same for the calls' tallies.
void rebuild_call_tallies(Database& db);
// The same for the tallies by caller, which hold the hidden callers' only
// (after a name was hidden, merged or let go again).
void rebuild_hidden_tallies(Database& db);

}  // namespace glean
