#include "top/tallies.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace glean {

namespace {

// The key of a tally without its item: never 0 (the list is at least 1).
uint64_t pack(TallyList list, int64_t day, bool local, bool sysop) {
  return static_cast<uint64_t>(list) << 40 | uint64_t{local} << 39 | uint64_t{sysop} << 38 |
         (static_cast<uint64_t>(day) & 0xFFFFFFFFull);
}

size_t mix(uint64_t key, int64_t item) {
  uint64_t h = key * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(item) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<size_t>(h ^ (h >> 32));
}

}  // namespace

TallyBook::Slot& TallyBook::slot(uint64_t key, int64_t item) {
  const size_t mask = slots_.size() - 1;
  for (size_t i = mix(key, item) & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.key == key && s.item == item) return s;
    if (s.key == 0) {
      s.key = key;
      s.item = item;
      ++used_;
      return s;
    }
  }
}

void TallyBook::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  used_ = 0;
  for (const Slot& s : old)
    if (s.key) slot(s.key, s.item) = s;
}

void TallyBook::count(TallyList list, int64_t item, int64_t day, bool local, bool sysop,
                      std::optional<int64_t> cps) {
  if (2 * (used_ + 1) > slots_.size()) grow();
  Slot& s = slot(pack(list, day, local, sysop), item);
  ++s.transfers;
  if (cps) {
    s.cps_sum += *cps;
    ++s.cps_count;
  }
}

namespace {

constexpr size_t kBatch = 64;  // tallies per statement run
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

}  // namespace

void TallyBook::add_to_store(Database& db, std::string_view node) const {
  // The node's tally, per day, local and SysOp: the sum over its protocols.
  std::unordered_map<uint64_t, int64_t> per_node;
  for (const Slot& s : slots_)
    if (s.key && s.key >> 40 == static_cast<uint64_t>(TallyList::by_protocol))
      per_node[(s.key & ((uint64_t{1} << 40) - 1)) | static_cast<uint64_t>(TallyList::by_node)
                                                         << 40] += s.transfers;
  std::vector<Slot> node_slots;
  for (const auto& [key, transfers] : per_node) node_slots.push_back(Slot{key, 0, transfers, 0, 0});
  // In the order of the table's key, so the b-tree is filled front to back.
  std::vector<const Slot*> order;
  order.reserve(used_ + node_slots.size());
  for (const Slot& s : slots_)
    if (s.key) order.push_back(&s);
  for (const Slot& s : node_slots) order.push_back(&s);
  const auto table_order = [](const Slot* s) {
    return std::make_tuple(s->key >> 40, s->item, static_cast<int32_t>(s->key & 0xFFFFFFFFull),
                           s->key >> 38 & 3);
  };
  std::sort(order.begin(), order.end(),
            [&](const Slot* a, const Slot* b) { return table_order(a) < table_order(b); });
  Statement batch(db, upsert_sql(kBatch).c_str()), one(db, upsert_sql(1).c_str());
  const auto bind = [&node](Statement& add, int first, const Slot& s) {
    const int64_t day = static_cast<int32_t>(s.key & 0xFFFFFFFFull);
    add.bind(first, static_cast<int64_t>(s.key >> 40)).bind(first + 1, s.item);
    add.bind(first + 2, day).bind(first + 3, node);
    add.bind(first + 4, static_cast<int64_t>(s.key >> 39 & 1));
    add.bind(first + 5, static_cast<int64_t>(s.key >> 38 & 1));
    add.bind(first + 6, s.transfers).bind(first + 7, s.cps_sum).bind(first + 8, s.cps_count);
  };
  size_t i = 0;
  for (; i + kBatch <= order.size(); i += kBatch) {
    for (size_t j = 0; j < kBatch; ++j)
      bind(batch, static_cast<int>(j) * kColumns + 1, *order[i + j]);
    batch.run();
  }
  for (; i < order.size(); ++i) {
    bind(one, 1, *order[i]);
    one.run();
  }
}

void rebuild_tallies(Database& db) {
  db.exec("DELETE FROM tallies");
  // One pass per list: what is counted, by which item.
  static constexpr const char* kLists[] = {
      "1, t.caller_id FROM transfers t JOIN callers c ON c.id = t.caller_id WHERE t.direction = "
      "'D'",
      "2, t.caller_id FROM transfers t JOIN callers c ON c.id = t.caller_id WHERE t.direction = "
      "'U'",
      "3, t.file_id FROM transfers t JOIN callers c ON c.id = t.caller_id WHERE t.direction = 'D'",
      "4, t.protocol_id FROM transfers t JOIN callers c ON c.id = t.caller_id WHERE 1",
      "5, 0 FROM transfers t JOIN callers c ON c.id = t.caller_id WHERE 1",
  };
  for (const char* list : kLists) {
    std::string sql(list);
    const size_t from = sql.find(" FROM ");
    const std::string head = sql.substr(0, from), tail = sql.substr(from);
    const std::string insert =
        "INSERT INTO tallies (list, item, day, node, local, sysop, transfers, cps_sum, cps_count) "
        "SELECT " +
        head +
        ", ifnull(CAST(julianday(t.date) - 2440587.5 AS INTEGER), -1), "
        "t.node, t.local, c.sysop, count(*), ifnull(sum(t.cps), 0), count(t.cps)" +
        tail + " GROUP BY 1, 2, 3, 4, 5, 6";
    db.exec(insert.c_str());
  }
}

}  // namespace glean
