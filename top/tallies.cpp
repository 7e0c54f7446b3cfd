#include "top/tallies.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "top/day_tallies.h"
#include "top/lists.h"
#include "top/name_rules.h"

namespace glean {

namespace {

// The key of a tally without its item: never 0 (the list is at least 1).
uint64_t pack(int list, int64_t day, bool local, bool sysop) {
  return static_cast<uint64_t>(list) << 40 | uint64_t{local} << 39 | uint64_t{sysop} << 38 |
         (static_cast<uint64_t>(day) & 0xFFFFFFFFull);
}

size_t mix(uint64_t key, int64_t item) {
  uint64_t h = key * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(item) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<size_t>(h ^ (h >> 32));
}

}  // namespace

int by_caller_tally(int list) {
  const TransferRule* rule = find_tally_rule(list);
  return rule && rule->item != TallyItem::caller ? list + kByCallerTallies : 0;
}

int64_t by_caller_item(int list, int64_t caller, int64_t item) {
  const TransferRule* rule = find_tally_rule(list - kByCallerTallies);
  if (caller < 0 || caller >= kByCallerIdLimit) return -1;
  if (rule && rule->item == TallyItem::node) return caller;
  if (item < 0 || item >= kItemIdLimit) return -1;
  return caller << 32 | item;
}

bool tallied_for_all_days(int list) { return find_tally_rule(list) != nullptr; }

bool tallied_across_nodes(int list) {
  const TransferRule* rule = find_tally_rule(list);
  return rule && rule->item != TallyItem::node;
}

namespace {

// tallied_for_all_days() of the lists 0-15, for the counting of every
// transfer (every list is counted per day).
struct Kept {
  bool all_days[16] = {};
  Kept() {
    for (int list = 0; list < 16; ++list) all_days[list] = tallied_for_all_days(list);
  }
};
const Kept& kept() {
  static const Kept lists;
  return lists;
}

bool for_all_days(int list) { return list >= 0 && list < 16 && kept().all_days[list]; }

}  // namespace

TallyBook::Slot& TallyBook::DayTable::slot(uint64_t key, int64_t item) {
  const size_t mask = slots.size() - 1;
  for (size_t i = mix(key, item) & mask;; i = (i + 1) & mask) {
    Slot& s = slots[i];
    if (s.key == key && s.item == item) return s;
    if (s.key == 0) {
      s.key = key;
      s.item = item;
      ++used;
      return s;
    }
  }
}

void TallyBook::DayTable::grow() {
  std::vector<Slot> old(slots.size() * 2);
  old.swap(slots);
  used = 0;
  for (const Slot& s : old)
    if (s.key) slot(s.key, s.item) = s;
}

TallyBook::DayTable& TallyBook::table_of(int64_t day) {
  if (day == kAllDays) return all_days_;
  if (current_ && day == day_) return *current_;
  const auto [at, added] = day_tables_.try_emplace(day, tables_.size());
  if (added) tables_.emplace_back();
  day_ = day;
  current_ = &tables_[at->second];
  return *current_;
}

void TallyBook::prefetch(int list, int64_t item, int64_t day, bool local, bool sysop) const {
  if (for_all_days(list)) {
    const std::vector<Slot>& all = all_days_.slots;
    __builtin_prefetch(&all[mix(pack(list, kAllDays, local, sysop), item) & (all.size() - 1)]);
  }
  if (!current_ || day != day_) return;
  const std::vector<Slot>& slots = current_->slots;
  __builtin_prefetch(&slots[mix(pack(list, day, local, sysop), item) & (slots.size() - 1)]);
}

void TallyBook::count(int list, int64_t item, int64_t day, bool local, bool sysop,
                      std::optional<int64_t> cps) {
  const int64_t sum = cps ? *cps : 0, count = cps ? 1 : 0;
  bump(table_of(day), list, item, day, local, sysop, 1, sum, count);
  if (for_all_days(list)) bump(all_days_, list, item, kAllDays, local, sysop, 1, sum, count);
}

void TallyBook::add(int list, int64_t item, int64_t day, bool local, bool sysop, int64_t n,
                    int64_t sum, int64_t count) {
  bump(table_of(day), list, item, day, local, sysop, n, sum, count);
  if (for_all_days(list)) bump(all_days_, list, item, kAllDays, local, sysop, n, sum, count);
}

void TallyBook::bump(DayTable& table, int list, int64_t item, int64_t day, bool local, bool sysop,
                     int64_t n, int64_t sum, int64_t count) {
  if (2 * (table.used + 1) > table.slots.size()) table.grow();
  Slot& s = table.slot(pack(list, day, local, sysop), item);
  s.transfers += n;
  s.cps_sum += sum;
  s.cps_count += count;
}

namespace {

constexpr size_t kBatch = 64;  // tallies per statement run
constexpr int kColumns = 9;

std::string upsert_sql(size_t rows) {
  std::string sql =
      "INSERT INTO tallies (list, item, day, node, local, sysop, transfers, cps_sum, cps_count) "
      "VALUES " +
      values_rows(kColumns, rows);
  return sql +
         " ON CONFLICT (list, day, node, item, local, sysop) DO UPDATE SET "
         "transfers = transfers + excluded.transfers, cps_sum = cps_sum + excluded.cps_sum, "
         "cps_count = cps_count + excluded.cps_count";
}

// `counts` in the order of `key` (a number per slot), the counts of one key
// added up.
template <class Key, class KeyOf>
void sort_and_merge(std::vector<TallyBook::Slot>& counts, KeyOf key_of) {
  std::vector<std::pair<Key, uint32_t>> sorted(counts.size());
  for (size_t i = 0; i < counts.size(); ++i)
    sorted[i] = {key_of(counts[i]), static_cast<uint32_t>(i)};
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TallyBook::Slot> merged;
  merged.reserve(counts.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    const TallyBook::Slot& s = counts[sorted[i].second];
    if (i > 0 && sorted[i - 1].first == sorted[i].first) {
      merged.back().transfers += s.transfers;
      merged.back().cps_sum += s.cps_sum;
      merged.back().cps_count += s.cps_count;
    } else {
      merged.push_back(s);
    }
  }
  counts.swap(merged);
}

}  // namespace

void TallyBook::add_to_store(Database& db, std::string_view node,
                             const std::function<int64_t(int, int64_t)>& store_id) {
  store(db, node, store_id);
}

size_t TallyBook::slots() const {
  size_t slots = all_days_.slots.size();
  for (const DayTable& table : tables_) slots += table.slots.size();
  return slots;
}

namespace {

// The slots of the days before the one in hand that are kept in memory
// (about 2.5 MiB), and of the day in hand (about 10 MiB: a busy board's day
// of thousands of transfers, each a few keys). The day in hand stays while
// it is read, so that a day's value is written once, not again at each
// flush with all that was stored of it before.
constexpr size_t kDaySlots = 1 << 16, kDayInHandSlots = 1 << 18;

}  // namespace

size_t TallyBook::slots_in_hand() const { return current_ ? current_->slots.size() : 0; }

bool TallyBook::holds_many_days() const {
  size_t slots = 0;
  for (const DayTable& table : tables_) slots += table.slots.size();
  return slots - slots_in_hand() > kDaySlots || slots_in_hand() > kDayInHandSlots;
}

void TallyBook::add_days_to_store(Database& db, std::string_view node,
                                  const std::function<int64_t(int, int64_t)>& store_id) {
  store_days(db, node, store_id, slots_in_hand() <= kDayInHandSlots);
}

namespace {

// The day of a slot's key.
int64_t day_of(const TallyBook::Slot& s) { return static_cast<int32_t>(s.key & 0xFFFFFFFFull); }
int list_of(const TallyBook::Slot& s) { return static_cast<int>(s.key >> 40); }

}  // namespace

void TallyBook::store_days(Database& db, std::string_view node,
                           const std::function<int64_t(int, int64_t)>& store_id,
                           bool keep_in_hand) {
  const DayTable* kept = keep_in_hand ? current_ : nullptr;
  // Each day's counts by list, in the order of their key, then added to
  // the day's stored value (a log that comes back to a day adds to it).
  struct Entry {
    int list;
    int64_t day;
    DayCount count;
  };
  std::vector<Entry> entries;
  size_t used = 0;
  for (const DayTable& table : tables_) used += table.used;
  entries.reserve(used);
  for (const DayTable& table : tables_) {
    if (&table == kept) continue;
    for (const Slot& s : table.slots) {
      if (!s.key) continue;
      // An item the store cannot number so (by_caller_item) is not kept.
      const int64_t item = store_id(list_of(s), s.item);
      if (item < 0) continue;
      entries.push_back({list_of(s), day_of(s),
                         DayCount{item, (s.key >> 39 & 1) != 0, (s.key >> 38 & 1) != 0, s.transfers,
                                  s.cps_sum, s.cps_count}});
    }
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.list != b.list) return a.list < b.list;
    if (a.day != b.day) return a.day < b.day;
    return count_before(a.count, b.count);
  });
  DayTallyWriter writer(db);
  std::vector<DayCount> counts;
  for (size_t i = 0; i < entries.size();) {
    const int list = entries[i].list;
    const int64_t day = entries[i].day;
    counts.clear();
    for (; i < entries.size() && entries[i].list == list && entries[i].day == day; ++i) {
      const DayCount& c = entries[i].count;
      // One key met twice (a day's table made twice in one run) is one entry.
      if (!counts.empty() && !count_before(counts.back(), c)) {
        counts.back().transfers += c.transfers;
        counts.back().cps_sum += c.cps_sum;
        counts.back().cps_count += c.cps_count;
      } else {
        counts.push_back(c);
      }
    }
    writer.add(list, day, node, counts);
  }
  if (kept) {
    DayTable in_hand = std::move(*current_);
    tables_.clear();
    day_tables_.clear();
    tables_.push_back(std::move(in_hand));
    day_tables_.emplace(day_, 0);
    current_ = &tables_[0];
    return;
  }
  tables_.clear();
  day_tables_.clear();
  current_ = nullptr;
}

void TallyBook::store(Database& db, std::string_view node,
                      const std::function<int64_t(int, int64_t)>& store_id) {
  store_days(db, node, store_id, false);
  std::vector<Slot> counts;
  counts.reserve(all_days_.used);
  for (const Slot& s : all_days_.slots)
    if (s.key) counts.push_back(s);
  for (Slot& s : counts) s.item = store_id(list_of(s), s.item);
  // In the order of the table's key, so the b-tree is filled front to back.
  // The key as one number: list, item, local and SysOp (the day is all days
  // and the node the run's), so the sort compares one value; 64 bits when
  // the items are below 2^56 and the lists below 64.
  constexpr int64_t kSmallItems = int64_t{1} << 56;
  constexpr uint64_t kSmallLists = 64;
  const bool small = std::all_of(counts.begin(), counts.end(), [](const Slot& s) {
    return s.item >= 0 && s.item < kSmallItems && s.key >> 40 < kSmallLists;
  });
  if (small)
    sort_and_merge<uint64_t>(counts, [](const Slot& s) {
      return (s.key >> 40) << 58 | static_cast<uint64_t>(s.item) << 2 | (s.key >> 38 & 3);
    });
  else
    sort_and_merge<unsigned __int128>(counts, [](const Slot& s) {
      return static_cast<unsigned __int128>(s.key >> 40) << 66 |
             static_cast<unsigned __int128>(static_cast<uint64_t>(s.item)) << 2 | (s.key >> 38 & 3);
    });
  // The rows for all days of the lists kept across nodes are for all nodes
  // only (one node's all time is added up from its days); the list of nodes
  // keeps each node's.
  const auto across = std::stable_partition(counts.begin(), counts.end(), [](const Slot& s) {
    return !tallied_across_nodes(list_of(s));
  });
  write_rows(db, node, std::vector<Slot>(counts.begin(), across));
  write_rows(db, kAllNodes, std::vector<Slot>(across, counts.end()));
  all_days_ = DayTable{};
}

void TallyBook::write_rows(Database& db, std::string_view node, const std::vector<Slot>& counts) {
  // The statement of many rows only where there are that many: its
  // preparing costs more than a night's few rows take to store.
  std::optional<Statement> batch;
  if (counts.size() >= kBatch) batch.emplace(db, upsert_sql(kBatch).c_str());
  Statement one(db, upsert_sql(1).c_str());
  const auto bind = [&node](Statement& add, int first, const Slot& s) {
    const int64_t day = static_cast<int32_t>(s.key & 0xFFFFFFFFull);
    add.bind(first, static_cast<int64_t>(s.key >> 40)).bind(first + 1, s.item);
    add.bind(first + 2, day).bind_static(first + 3, node);
    add.bind(first + 4, static_cast<int64_t>(s.key >> 39 & 1));
    add.bind(first + 5, static_cast<int64_t>(s.key >> 38 & 1));
    add.bind(first + 6, s.transfers).bind(first + 7, s.cps_sum).bind(first + 8, s.cps_count);
  };
  size_t i = 0;
  for (; i + kBatch <= counts.size(); i += kBatch) {
    for (size_t j = 0; j < kBatch; ++j)
      bind(*batch, static_cast<int>(j) * kColumns + 1, counts[i + j]);
    batch->run();
  }
  for (; i < counts.size(); ++i) {
    bind(one, 1, counts[i]);
    one.run();
  }
}

namespace {

// The store's own numbers for the rebuilds: every item is its id already.
int64_t same_id(int, int64_t id) { return id; }

// The nodes of the stored logs and the callers' SysOp marks, by id.
struct StoredNames {
  std::unordered_map<int64_t, std::string> node_of_log;
  std::unordered_map<int64_t, bool> sysop;
  explicit StoredNames(Database& db) {
    Statement logs(db, "SELECT id, node FROM logs");
    while (logs.step()) node_of_log.emplace(logs.integer(0), std::string(logs.text(1)));
    Statement callers(db, "SELECT id, sysop FROM callers");
    while (callers.step()) sysop.emplace(callers.integer(0), callers.integer(1) != 0);
  }
  // The node of log `log`; none for a log row that is not there.
  const std::string* node(int64_t log) const {
    const auto at = node_of_log.find(log);
    return at == node_of_log.end() ? nullptr : &at->second;
  }
  bool is_sysop(int64_t caller) const {
    const auto at = sysop.find(caller);
    return at != sysop.end() && at->second;
  }
};

// A tally book per node, each stored when it holds many days and at the end.
// A tally book per node, each one's days stored when it holds many, and all
// of them stored whenever together they hold more than a few megabytes (a
// store of many nodes would otherwise hold every node's names at once).
class NodeBooks {
 public:
  explicit NodeBooks(Database& db) : db_(db) {}
  TallyBook& of(const std::string& node) {
    if ((++looked_ & kLookMask) == 0 && held() > kHeldSlots) finish();
    TallyBook& book = books_[node];
    if (book.holds_many_days()) book.add_days_to_store(db_, node, same_id);
    return book;
  }
  void finish() {
    for (auto& [node, book] : books_) book.add_to_store(db_, node, same_id);
    books_.clear();
  }

 private:
  static constexpr size_t kHeldSlots = size_t{1} << 18;  // about 10 MiB
  static constexpr uint64_t kLookMask = 4095;            // a look every 4,096 rows
  size_t held() const {
    size_t slots = 0;
    for (const auto& [node, book] : books_) slots += book.slots();
    return slots;
  }

  Database& db_;
  std::map<std::string, TallyBook> books_;
  uint64_t looked_ = 0;
};

// Counts the stored transfers into the tallies of `rules`, as an import
// counts them, the hidden callers' by caller too; with `by_caller_only`
// only those.
void count_stored_transfers(Database& db, const std::vector<TransferRule>& rules,
                            bool by_caller_only = false) {
  const std::vector<int64_t> hidden_ids = hidden_callers(db, stored_name_rules(db));
  const std::unordered_set<int64_t> hidden(hidden_ids.begin(), hidden_ids.end());
  if (rules.empty() || (by_caller_only && hidden.empty())) return;
  const StoredNames names(db);
  NodeBooks books(db);
  Statement rows(db,
                 "SELECT log_id, day, caller_id, file_id, protocol_id, direction, cps, local "
                 "FROM transfer_rows ORDER BY id");
  while (rows.step()) {
    const std::string* node = names.node(rows.integer(0));
    if (!node) continue;
    const int64_t day = rows.is_null(1) ? kUndatedDay : rows.integer(1);
    const int64_t caller = rows.integer(2);
    const bool is_sysop = names.is_sysop(caller);
    const std::string_view direction = rows.text(5);
    const std::optional<int64_t> cps =
        rows.is_null(6) ? std::nullopt : std::optional<int64_t>(rows.integer(6));
    const bool local = rows.integer(7) != 0;
    TallyBook& book = books.of(*node);
    for (const TransferRule& rule : rules) {
      if (!counts(rule, direction)) continue;
      int64_t item = 0;
      switch (rule.item) {
        case TallyItem::caller: item = caller; break;
        case TallyItem::file: item = rows.integer(3); break;
        case TallyItem::protocol: item = rows.integer(4); break;
        case TallyItem::node: break;
      }
      const std::optional<int64_t> rate = rule.rates ? cps : std::nullopt;
      if (!by_caller_only) book.count(rule.tally, item, day, local, is_sysop, rate);
      if (!hidden.count(caller)) continue;
      if (const int by_caller = by_caller_tally(rule.tally))
        if (const int64_t pair = by_caller_item(by_caller, caller, item); pair >= 0)
          book.count(by_caller, pair, day, local, is_sysop, rate);
    }
  }
  books.finish();
}

void clear_lists(Database& db, const std::vector<int>& lists) {
  Statement clear(db, "DELETE FROM tallies WHERE list = ?1");
  for (const int list : lists) clear.bind(1, int64_t{list}).run();
  clear_day_tallies(db, lists);
}

}  // namespace

void rebuild_call_tallies(Database& db) {
  clear_lists(db, {kCallsByCallerTally, kCallsByHourTally, kCallsByCallerAndHourTally});
  // The calls: by caller (with their downloads and uploads) and by hour, as
  // an import counts them.
  const StoredNames names(db);
  NodeBooks books(db);
  Statement calls(db,
                  "SELECT log_id, day, time, caller_id, local, downloads, uploads FROM call_rows "
                  "ORDER BY id");
  while (calls.step()) {
    const std::string* node = names.node(calls.integer(0));
    if (!node) continue;
    const int64_t day = calls.integer(1), time = calls.integer(2), caller = calls.integer(3);
    const bool is_sysop = names.is_sysop(caller);
    const bool local = calls.integer(4) != 0;
    TallyBook& book = books.of(*node);
    book.add(kCallsByCallerTally, caller, day, local, is_sysop, 1, calls.integer(5),
             calls.integer(6));
    const int64_t hour = time < 0 ? kNoHour : time / 100;
    book.add(kCallsByHourTally, hour, day, local, is_sysop, 1, 0, 0);
    book.add(kCallsByCallerAndHourTally, caller_hour_item(caller, hour), day, local, is_sysop, 1, 0,
             0);
  }
  books.finish();
}

void rebuild_hidden_tallies(Database& db) {
  std::vector<int> lists;
  for (const TransferRule& rule : tally_rules())
    if (const int by_caller = by_caller_tally(rule.tally)) lists.push_back(by_caller);
  clear_day_tallies(db, lists);
  count_stored_transfers(db, tally_rules(), true);
}

void rebuild_tallies(Database& db) {
  db.exec("DELETE FROM tallies");
  clear_day_tallies(db, {});
  // Every tallied list, counting what its rule counts; the rates are summed
  // only where the rule asks (as an import keeps them: the tallies hold the
  // same whichever way they were filled).
  count_stored_transfers(db, tally_rules());
  rebuild_call_tallies(db);
}

}  // namespace glean
