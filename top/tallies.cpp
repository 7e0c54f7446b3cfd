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
  if (current_ && day == day_) return *current_;
  const auto [at, added] = day_tables_.try_emplace(day, tables_.size());
  if (added) tables_.emplace_back();
  day_ = day;
  current_ = &tables_[at->second];
  return *current_;
}

void TallyBook::prefetch(int list, int64_t item, int64_t day, bool local, bool sysop) const {
  if (!current_ || day != day_) return;
  const std::vector<Slot>& slots = current_->slots;
  __builtin_prefetch(&slots[mix(pack(list, day, local, sysop), item) & (slots.size() - 1)]);
}

void TallyBook::add(int list, int64_t item, int64_t day, bool local, bool sysop, int64_t n,
                    int64_t sum, int64_t count) {
  DayTable& table = table_of(day);
  if (2 * (table.used + 1) > table.slots.size()) table.grow();
  Slot& s = table.slot(pack(list, day, local, sysop), item);
  s.transfers += n;
  s.cps_sum += sum;
  s.cps_count += count;
}

void TallyBook::count(int list, int64_t item, int64_t day, bool local, bool sysop,
                      std::optional<int64_t> cps) {
  DayTable& table = table_of(day);
  if (2 * (table.used + 1) > table.slots.size()) table.grow();
  Slot& s = table.slot(pack(list, day, local, sysop), item);
  ++s.transfers;
  if (cps) {
    s.cps_sum += *cps;
    ++s.cps_count;
  }
}

namespace {

constexpr size_t kBatch = 256;  // tallies per statement run
constexpr int kColumns = 9;

std::string upsert_sql(size_t rows) {
  std::string sql =
      "INSERT INTO tallies (list, item, day, node, local, sysop, transfers, cps_sum, cps_count) "
      "VALUES ";
  for (size_t i = 0; i < rows; ++i) sql += i ? ", (?,?,?,?,?,?,?,?,?)" : "(?,?,?,?,?,?,?,?,?)";
  return sql +
         " ON CONFLICT (list, item, day, node, local, sysop) DO UPDATE SET "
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
  size_t used = 0;
  for (const DayTable& table : tables_) used += table.used;
  std::vector<Slot> counts;
  counts.reserve(used + used / 4);
  for (const DayTable& table : tables_)
    for (const Slot& s : table.slots)
      if (s.key) counts.push_back(s);
  for (Slot& s : counts) s.item = store_id(static_cast<int>(s.key >> 40), s.item);
  // In the order of the table's key, so the b-tree is filled front to back;
  // the counts of one key (a day met twice, a node's protocols) added up.
  // The key as one number: list, item, day, local and SysOp, so the sort
  // compares one value; 64 bits when the items are below 2^27 (as a store's
  // ids are but for a store of more than a hundred million names) and the
  // lists below 8, else 128.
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
      return (s.key >> 40) << 61 | static_cast<uint64_t>(s.item) << 34 | day_bits(s) << 2 |
             (s.key >> 38 & 3);
    });
  else
    sort_and_merge<unsigned __int128>(counts, [&day_bits](const Slot& s) {
      return static_cast<unsigned __int128>(s.key >> 40) << 96 |
             static_cast<unsigned __int128>(static_cast<uint64_t>(s.item)) << 34 |
             static_cast<unsigned __int128>(day_bits(s)) << 2 | (s.key >> 38 & 3);
    });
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

void rebuild_tallies(Database& db) {
  db.exec("DELETE FROM tallies");
  // One pass per tallied list, counting what its rule counts; the rates are
  // summed only where the rule asks (as an import keeps them: the table
  // holds the same whichever way it was filled).
  for (const TransferRule& rule : tally_rules()) {
    const std::string insert =
        std::string(
            "INSERT INTO tallies (list, item, day, node, local, sysop, transfers, cps_sum, "
            "cps_count) SELECT ?1, ") +
        (item_column(rule.item) ? std::string("t.") + item_column(rule.item) : "0") +
        ", ifnull(t.day, -1), l.node, t.local, c.sysop, count(*), " +
        (rule.rates ? "ifnull(sum(t.cps), 0), count(t.cps)" : "0, 0") +
        " FROM transfer_rows t JOIN logs l ON l.id = t.log_id JOIN callers c ON c.id = "
        "t.caller_id WHERE " +
        rule_condition(rule, "t") + " GROUP BY 2, 3, 4, 5, 6";
    Statement count(db, insert.c_str());
    count.bind(1, int64_t{rule.tally}).run();
  }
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

}  // namespace glean
