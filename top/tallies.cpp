#include "top/tallies.h"

#include <algorithm>
#include <tuple>

#include "top/lists.h"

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

bool tallied_by_day(int list) {
  const TransferRule* rule = find_tally_rule(list);
  return !rule || rule->item == TallyItem::protocol || rule->item == TallyItem::node;
}

bool tallied_for_all_days(int list) { return find_tally_rule(list) != nullptr; }

bool tallied_across_nodes(int list) {
  const TransferRule* rule = find_tally_rule(list);
  return rule && rule->item != TallyItem::node;
}

namespace {

// tallied_by_day() and tallied_for_all_days() of the lists 0-15, for the
// counting of every transfer.
struct Kept {
  bool by_day[16] = {}, all_days[16] = {};
  Kept() {
    for (int list = 0; list < 16; ++list) {
      by_day[list] = tallied_by_day(list);
      all_days[list] = tallied_for_all_days(list);
    }
  }
};
const Kept& kept() {
  static const Kept lists;
  return lists;
}

bool by_day(int list) { return list >= 0 && list < 16 && kept().by_day[list]; }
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
  if (!by_day(list) || !current_ || day != day_) return;
  const std::vector<Slot>& slots = current_->slots;
  __builtin_prefetch(&slots[mix(pack(list, day, local, sysop), item) & (slots.size() - 1)]);
}

void TallyBook::count(int list, int64_t item, int64_t day, bool local, bool sysop,
                      std::optional<int64_t> cps) {
  const int64_t sum = cps ? *cps : 0, count = cps ? 1 : 0;
  if (by_day(list)) bump(table_of(day), list, item, day, local, sysop, 1, sum, count);
  if (for_all_days(list)) bump(all_days_, list, item, kAllDays, local, sysop, 1, sum, count);
}

void TallyBook::add(int list, int64_t item, int64_t day, bool local, bool sysop, int64_t n,
                    int64_t sum, int64_t count) {
  if (by_day(list)) bump(table_of(day), list, item, day, local, sysop, n, sum, count);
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

constexpr size_t kBatch = 256;  // tallies per statement run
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
  store(db, node, store_id, false);
  all_days_ = DayTable{};
  tables_.clear();
  day_tables_.clear();
  current_ = nullptr;
}

bool TallyBook::holds_many_days() const {
  constexpr size_t kDaySlots = 1 << 16;  // about 2.5 MiB of them
  size_t slots = 0;
  for (const DayTable& table : tables_) slots += table.slots.size();
  return slots > kDaySlots;
}

void TallyBook::add_days_to_store(Database& db, std::string_view node,
                                  const std::function<int64_t(int, int64_t)>& store_id) {
  store(db, node, store_id, true);
  tables_.clear();
  day_tables_.clear();
  current_ = nullptr;
}

void TallyBook::store(Database& db, std::string_view node,
                      const std::function<int64_t(int, int64_t)>& store_id, bool days_only) {
  size_t used = days_only ? 0 : all_days_.used;
  for (const DayTable& table : tables_) used += table.used;
  std::vector<Slot> counts;
  counts.reserve(used + used / 4);
  const auto take = [&counts](const DayTable& table) {
    for (const Slot& s : table.slots)
      if (s.key) counts.push_back(s);
  };
  for (const DayTable& table : tables_) take(table);
  if (!days_only) take(all_days_);
  for (Slot& s : counts) s.item = store_id(static_cast<int>(s.key >> 40), s.item);
  // In the order of the table's key, so the b-tree is filled front to back;
  // the counts of one key (a day met twice, a node's protocols) added up.
  // The key as one number: list, day, item, local and SysOp (the node is the
  // run's), so the sort compares one value; 64 bits when the items are below
  // 2^27 (as a store's ids are but for a store of more than a hundred
  // million names) and the lists below 8, else 128.
  const auto day_bits = [](const Slot& s) {
    return uint64_t{static_cast<uint32_t>(static_cast<int32_t>(s.key & 0xFFFFFFFFull)) ^
                    0x80000000u};
  };
  constexpr int64_t kSmallItems = int64_t{1} << 27;
  constexpr uint64_t kSmallLists = 8;  // the list's 3 bits
  const bool small = std::all_of(counts.begin(), counts.end(), [](const Slot& s) {
    return s.item >= 0 && s.item < kSmallItems && s.key >> 40 < kSmallLists;
  });
  if (small)
    sort_and_merge<uint64_t>(counts, [&day_bits](const Slot& s) {
      return (s.key >> 40) << 61 | day_bits(s) << 29 | static_cast<uint64_t>(s.item) << 2 |
             (s.key >> 38 & 3);
    });
  else
    sort_and_merge<unsigned __int128>(counts, [&day_bits](const Slot& s) {
      return static_cast<unsigned __int128>(s.key >> 40) << 98 |
             static_cast<unsigned __int128>(day_bits(s)) << 66 |
             static_cast<unsigned __int128>(static_cast<uint64_t>(s.item)) << 2 | (s.key >> 38 & 3);
    });
  write_rows(db, node, counts);
  if (days_only) return;
  // The rows for all days once more, for all nodes.
  std::erase_if(counts, [](const Slot& s) {
    return static_cast<int32_t>(s.key & 0xFFFFFFFFull) != kAllDays ||
           !tallied_across_nodes(static_cast<int>(s.key >> 40));
  });
  write_rows(db, kAllNodes, counts);
}

void TallyBook::write_rows(Database& db, std::string_view node, const std::vector<Slot>& counts) {
  Statement batch(db, upsert_sql(kBatch).c_str()), one(db, upsert_sql(1).c_str());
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
      bind(batch, static_cast<int>(j) * kColumns + 1, counts[i + j]);
    batch.run();
  }
  for (; i < counts.size(); ++i) {
    bind(one, 1, counts[i]);
    one.run();
  }
}

namespace {

// The rows a tally keeps: per day, for all days per node, for all days and
// nodes. Each as its day and node and the columns grouped by, of a SELECT
// whose columns are list, item, day, node, local, sysop.
struct TallyRows {
  const char* day;
  const char* node;
  const char* group_by;
};
constexpr TallyRows kPerDay{"ifnull(%.day, -1)", "l.node", "2, 3, 4, 5, 6"};
constexpr TallyRows kAllDaysPerNode{"-2", "l.node", "2, 4, 5, 6"};
constexpr TallyRows kAllDaysAndNodes{"-2", "''", "2, 5, 6"};

std::vector<TallyRows> rows_of(int list) {
  std::vector<TallyRows> rows;
  if (tallied_by_day(list)) rows.push_back(kPerDay);
  if (tallied_for_all_days(list)) rows.push_back(kAllDaysPerNode);
  if (tallied_across_nodes(list)) rows.push_back(kAllDaysAndNodes);
  return rows;
}

// `text` with each '%' as `rows` (the table's name in the statement).
std::string named(std::string text, std::string_view rows) {
  for (size_t at; (at = text.find('%')) != std::string::npos;) text.replace(at, 1, rows);
  return text;
}

// Counts the tallies of list `list` from `from` (its rows named t or k),
// each item as `item`, the rates summed as `rates`.
void count_list(Database& db, int list, const std::string& item, const std::string& rates,
                const std::string& from, std::string_view rows) {
  for (const TallyRows& shape : rows_of(list)) {
    const std::string insert =
        "INSERT INTO tallies (list, item, day, node, local, sysop, transfers, cps_sum, "
        "cps_count) SELECT ?1, " +
        item + ", " + named(shape.day, rows) + ", " + shape.node + ", " + std::string(rows) +
        ".local, c.sysop, count(*), " + rates + " " + from + " GROUP BY " + shape.group_by;
    Statement count(db, insert.c_str());
    count.bind(1, int64_t{list}).run();
  }
}

// Counts the tallies of `rule` from the transfers.
void count_rule(Database& db, const TransferRule& rule) {
  count_list(db, rule.tally,
             item_column(rule.item) ? std::string("t.") + item_column(rule.item) : "0",
             rule.rates ? "ifnull(sum(t.cps), 0), count(t.cps)" : "0, 0",
             "FROM transfer_rows t JOIN logs l ON l.id = t.log_id JOIN callers c ON c.id = "
             "t.caller_id WHERE " +
                 rule_condition(rule, "t"),
             "t");
}

}  // namespace

void rebuild_rate_tallies(Database& db) {
  for (const TransferRule& rule : tally_rules()) {
    if (!rule.rates) continue;
    Statement clear(db, "DELETE FROM tallies WHERE list = ?1");
    clear.bind(1, int64_t{rule.tally}).run();
    count_rule(db, rule);
  }
}

void merge_days_of_all_day_tallies(Database& db) {
  // Into a new table, the day rows of the lists per day as they are and the
  // others added up, in the key's order: far quicker than deleting the
  // millions of day rows one by one.
  db.exec(
      "CREATE TABLE tallies_merged (list INTEGER NOT NULL, item INTEGER NOT NULL, day INTEGER "
      "NOT NULL, node TEXT NOT NULL, local INTEGER NOT NULL, sysop INTEGER NOT NULL, transfers "
      "INTEGER NOT NULL, cps_sum INTEGER NOT NULL, cps_count INTEGER NOT NULL, PRIMARY KEY "
      "(list, day, node, item, local, sysop)) WITHOUT ROWID");
  std::vector<int64_t> lists;
  Statement stored(db, "SELECT DISTINCT list FROM tallies");
  while (stored.step()) lists.push_back(stored.integer(0));
  // The day rows (undated ones too) added up: the same as counted from the
  // transfers, as their rows for all days were kept nowhere before.
  // The calls' tallies are not kept: they are counted again from the calls
  // (rebuild_call_tallies).
  for (const int64_t list : lists)
    for (const TallyRows& shape : tallied_for_all_days(static_cast<int>(list))
                                      ? rows_of(static_cast<int>(list))
                                      : std::vector<TallyRows>{}) {
      const std::string copy =
          std::string("INSERT INTO tallies_merged SELECT list, item, ") +
          (shape.day == kPerDay.day ? "day" : "-2") + ", " +
          (shape.node == kAllDaysAndNodes.node ? "''" : "node") +
          ", local, sysop, sum(transfers), sum(cps_sum), sum(cps_count) FROM tallies WHERE list "
          "= ?1 AND day <> -2 GROUP BY " +
          shape.group_by;
      Statement merge(db, copy.c_str());
      merge.bind(1, list).run();
    }
  db.exec("DROP TABLE tallies");
  db.exec("ALTER TABLE tallies_merged RENAME TO tallies");
}

void rebuild_call_tallies(Database& db) {
  Statement clear(db, "DELETE FROM tallies WHERE list IN (?1, ?2)");
  clear.bind(1, int64_t{kCallsByCallerTally}).bind(2, int64_t{kCallsByHourTally}).run();
  // The calls: by caller (with their downloads and uploads) and by hour.
  struct CallPass {
    const char* list_and_item;
    const char* sums;
  };
  static constexpr CallPass kCalls[] = {
      {"6, k.caller_id", "sum(k.downloads), sum(k.uploads)"},
      {"7, CASE WHEN k.time < 0 THEN 24 ELSE k.time / 100 END", "0, 0"},
  };
  for (const CallPass& pass : kCalls) {
    const std::string insert =
        std::string(
            "INSERT INTO tallies (list, item, day, node, local, sysop, transfers, cps_sum, "
            "cps_count) SELECT ") +
        pass.list_and_item + ", k.day, l.node, k.local, c.sysop, count(*), " + pass.sums +
        " FROM call_rows k JOIN logs l ON l.id = k.log_id JOIN callers c ON c.id = k.caller_id "
        "GROUP BY 1, 2, 3, 4, 5, 6";
    db.exec(insert.c_str());
  }
}

void rebuild_tallies(Database& db) {
  db.exec("DELETE FROM tallies");
  // One pass per tallied list, counting what its rule counts; the rates are
  // summed only where the rule asks (as an import keeps them: the table
  // holds the same whichever way it was filled).
  for (const TransferRule& rule : tally_rules()) count_rule(db, rule);
  rebuild_call_tallies(db);
}

}  // namespace glean
