/*
 * Stores the day counts in day_tallies and makes them readable from SQL. DayTallyWriter::add()
 * writes encoded values, split into parts for each list, day and node. Two SQLite virtual tables
 * read them back through range_statement() and decode_day_counts(): tally_sums adds the counts up
 * by group as soon as its cursor is filtered, and day_tally_rows walks the single entries. One
 * item can have counts in several parts, so a query on day_tally_rows has to add them up itself.
 * add_day_tally_tables() must have run on a connection before its SQL names either table.
 */
#include "top/day_tallies.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace glean {

namespace {

// A day's last part smaller than this is added to (read, added up,
// written again); a larger one is left as it is and the counts go to a new
// part, so that the imports of a log that comes back to its days again and
// again do not write a day's counts again each time.
constexpr int64_t kPartAddedTo = 4096;

}  // namespace

// The three statements are prepared once and bound again in add(). last_ asks only for the number
// and size of the highest part, and put_ replaces a part that exists or inserts a new one.
DayTallyWriter::DayTallyWriter(Database& db)
    : db_(db),
      last_(db,
            "SELECT part, length(counts) FROM day_tallies WHERE list = ?1 AND day = ?2 AND node "
            "= ?3 ORDER BY part DESC LIMIT 1"),
      read_(db,
            "SELECT counts FROM day_tallies WHERE list = ?1 AND day = ?2 AND node = ?3 AND part = "
            "?4"),
      put_(db,
           "INSERT INTO day_tallies (list, day, node, part, counts) VALUES (?1, ?2, ?3, ?4, ?5) "
           "ON CONFLICT (list, day, node, part) DO UPDATE SET counts = excluded.counts") {}

// `counts` must be in count_before() order with each key once, as both the merge and the encoding
// need it. The first counts of a list, day and node go to part 0; later ones go to the last part
// or to a new one after it.
void DayTallyWriter::add(int list, int64_t day, std::string_view node,
                         const std::vector<DayCount>& counts) {
  if (counts.empty()) return;
  last_.bind(1, int64_t{list}).bind(2, day).bind(3, node);
  int64_t part = 0;
  bool add_to_last = false;
  if (last_.step()) {
    part = last_.integer(0);
    // The size is in bytes: a last part 3 of 900 bytes is written again as part 3, while one of
    // 4096 is left alone and part 4 begins. A merge may take a part past the limit; the next add()
    // then starts a new one.
    add_to_last = last_.integer(1) < kPartAddedTo;
    if (!add_to_last) ++part;
  }
  last_.reset();
  std::string value;
  if (add_to_last) {
    read_.bind(1, int64_t{list}).bind(2, day).bind(3, node).bind(4, part);
    std::vector<DayCount> stored;
    const bool whole =
        read_.step() &&
        decode_day_counts(read_.blob(0), [&stored](const DayCount& c) { stored.push_back(c); });
    read_.reset();
    // Stopping here leaves the stored bytes as they are. Writing the merge of a part that was only
    // half read would lose the rest of it for good.
    if (!whole)
      throw StoreError({db_.path(), "the tallies of list " + std::to_string(list) + " on day " +
                                        std::to_string(day) + " are damaged"});
    value = encode_day_counts(merge_day_counts(stored, counts));
  } else {
    value = encode_day_counts(counts);
  }
  put_.bind(1, int64_t{list}).bind(2, day).bind(3, node).bind(4, part).bind_blob(5, value).run();
}

namespace {

// `values` one a line, as tally_sums takes its lists of nodes and callers.
template <class T>
std::string lines_text(const std::vector<T>& values) {
  // An empty list gives an empty text, which sums_filter() takes as no restriction: with no nodes
  // named it reads all nodes, and with no callers named all callers.
  std::string text;
  for (const T& value : values) {
    if (!text.empty()) text += '\n';
    if constexpr (std::is_same_v<T, std::string>)
      text += value;
    else
      text += std::to_string(value);
  }
  return text;
}

}  // namespace

// The arguments stand in the order of the hidden columns of kSumsSchema, from list to
// caller_shift, and sums_filter() reads them by position. A change to one of the three needs the
// same change in the others.
std::string tally_sums_call(const TallySums& sums, SqlParams& params) {
  return "tally_sums(" + params.add(int64_t{sums.list}) + ", " + params.add(sums.first_day) + ", " +
         params.add(sums.last_day) + ", " + params.add(lines_text(sums.nodes)) + ", " +
         params.add(int64_t{sums.with_local}) + ", " + params.add(int64_t{sums.with_sysop}) + ", " +
         params.add(static_cast<int64_t>(sums.grouping)) + ", " +
         params.add(lines_text(sums.callers)) + ", " + params.add(int64_t{sums.caller_shift}) + ")";
}

// An empty `lists` clears the whole table, not nothing, so a caller with no list to clear must not
// call this.
void clear_day_tallies(Database& db, const std::vector<int>& lists) {
  if (lists.empty()) {
    db.exec("DELETE FROM day_tallies");
    return;
  }
  Statement clear(db, "DELETE FROM day_tallies WHERE list = ?1");
  for (const int list : lists) clear.bind(1, int64_t{list}).run();
}

namespace {

// The days and lists a cursor reads: the rows of day_tallies in a range of
// its key.
struct KeyRange {
  bool one_list = false;
  int64_t list = 0;
  int64_t first_day = std::numeric_limits<int64_t>::min();
  int64_t last_day = std::numeric_limits<int64_t>::max();
};

// The statement that reads a key range's rows: columns list, day, node,
// counts.
sqlite3_stmt* range_statement(sqlite3* db, const KeyRange& r) {
  // The days are ?2 and ?3 in both texts, so only the binding of ?1 depends on one_list. Both ends
  // of the range are included. A null result means that the prepare failed, with the reason in
  // sqlite3_errmsg(); otherwise the caller owns the statement.
  const char* sql = r.one_list ? "SELECT list, day, node, counts FROM day_tallies WHERE list = ?1 "
                                 "AND day BETWEEN ?2 AND ?3"
                               : "SELECT list, day, node, counts FROM day_tallies WHERE day "
                                 "BETWEEN ?2 AND ?3";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return nullptr;
  if (r.one_list) sqlite3_bind_int64(stmt, 1, r.list);
  sqlite3_bind_int64(stmt, 2, r.first_day);
  sqlite3_bind_int64(stmt, 3, r.last_day);
  return stmt;
}

struct StatementCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using OwnedStatement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// The pointer is fetched before the length, the order SQLite asks for, since fetching it may
// convert the value. The view holds only until the statement steps again or is finalized, so what
// is kept longer must be copied. An empty blob comes as a null pointer with length 0.
std::string_view column_bytes(sqlite3_stmt* s, int column) {
  const void* p = sqlite3_column_blob(s, column);
  return {static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s, column))};
}
std::string_view column_text(sqlite3_stmt* s, int column) {
  const unsigned char* p = sqlite3_column_text(s, column);
  return {reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s, column))};
}

// A virtual table of this file: the connection it reads through.
struct Table {
  // Must stay the first member: SQLite hands back the address of `base`, and the functions below
  // cast it to the whole struct. The cursors begin with theirs for the same reason.
  sqlite3_vtab base{};
  sqlite3* db = nullptr;
};

// SQLite frees zErrMsg with its own allocator, so the text comes from sqlite3_mprintf() and a
// former message is freed first. `what` goes in through %s so that a percent sign in it is not
// taken as a format.
int set_error(sqlite3_vtab* table, const char* what) {
  sqlite3_free(table->zErrMsg);
  table->zErrMsg = sqlite3_mprintf("%s", what);
  return SQLITE_ERROR;
}

template <class T>
int connect_table(sqlite3* db, const char* schema, sqlite3_vtab** out, char** error) {
  if (sqlite3_declare_vtab(db, schema) != SQLITE_OK) {
    *error = sqlite3_mprintf("cannot declare the day tallies' table");
    return SQLITE_ERROR;
  }
  auto* table = new T();
  table->db = db;
  *out = &table->base;
  return SQLITE_OK;
}

template <class T>
int disconnect_table(sqlite3_vtab* table) {
  delete reinterpret_cast<T*>(table);
  return SQLITE_OK;
}

// --- tally_sums --------------------------------------------------------------

constexpr const char* kSumsSchema =
    "CREATE TABLE x (k, n, cps_sum, cps_count, day, list HIDDEN, first_day HIDDEN, "
    "last_day HIDDEN, nodes HIDDEN, with_local HIDDEN, with_sysop HIDDEN, grouping HIDDEN, "
    "callers HIDDEN, caller_shift HIDDEN)";
// The hidden columns are the arguments of the call tally_sums(...). `list` is column 5, after k,
// n, cps_sum, cps_count and day, and nine columns are hidden; both numbers must follow a change of
// the schema.
constexpr int kSumsArguments = 9;
constexpr int kFirstArgument = 5;  // the column of `list`

// `day` starts at the largest value so that the first day with transfers replaces it. A group
// without transfers keeps that value, but sums_filter() gives no row for such a group.
struct Sums {
  int64_t n = 0, cps_sum = 0, cps_count = 0;
  int64_t day = std::numeric_limits<int64_t>::max();  // the first with counts
};

// Holds a finished result: sums_filter() computes it at once, and the functions after it only move
// `at` over the vector that `nodes` selects.
struct SumsCursor {
  sqlite3_vtab_cursor base{};
  // By item (and day), or by node: one of the two is filled.
  std::vector<std::pair<int64_t, Sums>> by_item;
  std::vector<std::pair<std::string, Sums>> by_node;
  bool nodes = false;
  size_t at = 0;
};

int sums_best_index(sqlite3_vtab*, sqlite3_index_info* info) {
  // Every argument is needed, each given once as an equality.
  int seen = 0;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    // The column `nodes` is number 8, so it is argument 3: argvIndex counts from 1 and becomes 4,
    // which arrives as argv[3], and bit 8 is set in `seen`. All nine bits make 511. With fewer, or
    // with one not usable in the join order tried, SQLITE_CONSTRAINT tells SQLite that this plan
    // cannot be used.
    const int argument = c.iColumn - kFirstArgument;
    if (argument < 0) continue;
    if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ) return SQLITE_CONSTRAINT;
    info->aConstraintUsage[i].argvIndex = argument + 1;
    // Asks SQLite not to test the equality again: sums_column() gives NULL for these columns, and
    // NULL equals nothing.
    info->aConstraintUsage[i].omit = 1;
    seen |= 1 << argument;
  }
  if (seen != (1 << kSumsArguments) - 1) return SQLITE_CONSTRAINT;
  info->estimatedCost = 1000;
  return SQLITE_OK;
}

int sums_open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = &(new SumsCursor())->base;
  return SQLITE_OK;
}

int sums_close(sqlite3_vtab_cursor* cursor) {
  delete reinterpret_cast<SumsCursor*>(cursor);
  return SQLITE_OK;
}

// The lines of `text` (the nodes or callers of a list of them, one a line).
std::vector<std::string> lines_of(std::string_view text) {
  // The lines "001" and "002" give two strings and an empty text gives none. `comma` is the place
  // of the line break; without one, substr() takes all that is left.
  std::vector<std::string> nodes;
  while (!text.empty()) {
    const size_t comma = text.find('\n');
    nodes.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return nodes;
}

// Does the work of the whole query: it reads the rows in range, adds each wanted entry to its
// group and copies the groups that have transfers into the cursor. SQLite may call it again on the
// same cursor, in a join for example, so the former result is cleared first.
int sums_filter(sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv) {
  auto* cursor = reinterpret_cast<SumsCursor*>(base);
  auto* table = reinterpret_cast<Table*>(base->pVtab);
  if (argc != kSumsArguments) return set_error(base->pVtab, "tally_sums takes 9 arguments");
  KeyRange range;
  range.one_list = true;
  range.list = sqlite3_value_int64(argv[0]);
  range.first_day = sqlite3_value_int64(argv[1]);
  range.last_day = sqlite3_value_int64(argv[2]);
  const auto* nodes_text = reinterpret_cast<const char*>(sqlite3_value_text(argv[3]));
  const std::vector<std::string> nodes = lines_of(nodes_text ? nodes_text : "");
  const bool with_local = sqlite3_value_int64(argv[4]) != 0;
  const bool with_sysop = sqlite3_value_int64(argv[5]) != 0;
  const int64_t grouping_value = sqlite3_value_int64(argv[6]);
  // The number comes from SQL, so it is checked before the cast. The check relies on by_item and
  // by_day_and_item being the lowest and the highest grouping.
  if (grouping_value < static_cast<int64_t>(TallyGrouping::by_item) ||
      grouping_value > static_cast<int64_t>(TallyGrouping::by_day_and_item))
    return set_error(base->pVtab, "tally_sums: no such grouping");
  const auto grouping = static_cast<TallyGrouping>(grouping_value);
  cursor->nodes = grouping == TallyGrouping::by_node;
  // Only the entries of these callers (the item's bits from caller_shift
  // on), when there are any.
  std::vector<int64_t> callers;
  const auto* callers_text = reinterpret_cast<const char*>(sqlite3_value_text(argv[7]));
  for (const std::string& id : lines_of(callers_text ? callers_text : ""))
    callers.push_back(std::strtoll(id.c_str(), nullptr, 10));
  std::sort(callers.begin(), callers.end());
  // Keeps the shift within what a 64-bit number allows. With a shift of 3, item 43 belongs to
  // caller 43 >> 3 = 5.
  const int64_t shift = std::clamp<int64_t>(sqlite3_value_int64(argv[8]), 0, 62);
  cursor->by_item.clear();
  cursor->by_node.clear();
  cursor->at = 0;

  const OwnedStatement rows(range_statement(table->db, range));
  if (!rows) return set_error(base->pVtab, sqlite3_errmsg(table->db));
  // By item: the store's ids of callers, files and protocols are small and
  // dense, so their sums are kept in a table by id (a few nanoseconds an
  // entry, where a hash table took tens); larger items (the tallies by
  // caller) in a hash table. Or by day and item.
  constexpr int64_t kItemsByIndex = int64_t{1} << 22;
  std::vector<Sums> by_index;
  std::unordered_map<int64_t, Sums> items;
  std::map<std::pair<int64_t, int64_t>, Sums> day_items;
  std::map<std::string, Sums, std::less<>> of_nodes;
  int rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    const std::string_view node = column_text(rows.get(), 2);
    // Tested before decoding, so a row of a node that is not wanted costs little more than reading
    // its name.
    if (!nodes.empty() && std::find(nodes.begin(), nodes.end(), node) == nodes.end()) continue;
    Sums* node_sums = nullptr;
    if (cursor->nodes) {
      // std::less<> lets the map be searched with the view, so a string is made only for a new
      // node. Elements of a std::map do not move as it grows, so node_sums holds for the whole
      // row.
      auto at = of_nodes.find(node);
      if (at == of_nodes.end()) at = of_nodes.emplace(std::string(node), Sums{}).first;
      node_sums = &at->second;
    }
    const int64_t day = sqlite3_column_int64(rows.get(), 1);
    const bool whole = decode_day_counts(column_bytes(rows.get(), 3), [&](const DayCount& c) {
      if ((c.local && !with_local) || (c.sysop && !with_sysop)) return;
      if (!callers.empty() && !std::binary_search(callers.begin(), callers.end(), c.item >> shift))
        return;
      // Picks the group: the node's when grouping by node, else the day and item, else the table
      // by index, else the hash table for items that are negative or from 4194304 up. `into` is
      // found anew for each entry, since growing by_index moves its elements.
      Sums* into = node_sums;
      if (!into && grouping == TallyGrouping::by_day_and_item) into = &day_items[{day, c.item}];
      if (!into && c.item >= 0 && c.item < kItemsByIndex) {
        // The table at least doubles, so ids that rise one by one do not copy it each time: at
        // size 100, item 150 makes it 200 and item 500 makes it 501.
        if (static_cast<size_t>(c.item) >= by_index.size())
          by_index.resize(std::max(by_index.size() * 2, static_cast<size_t>(c.item) + 1));
        into = &by_index[static_cast<size_t>(c.item)];
      }
      if (!into) into = &items[c.item];
      Sums& s = *into;
      s.n += c.transfers;
      s.cps_sum += c.cps_sum;
      s.cps_count += c.cps_count;
      if (c.transfers && day < s.day) s.day = day;
    });
    if (!whole) return set_error(base->pVtab, "the store's day tallies are damaged");
  }
  // The loop also ends when a read fails; only SQLITE_DONE means that the whole range was read.
  if (rc != SQLITE_DONE) return set_error(base->pVtab, sqlite3_errmsg(table->db));
  if (cursor->nodes) {
    for (auto& [node, s] : of_nodes)
      if (s.n) cursor->by_node.emplace_back(node, s);
  } else {
    // The rows come in no promised order, as the hash table has none, and sums_best_index() claims
    // none to SQLite. A query that needs an order must say ORDER BY.
    cursor->by_item.reserve(items.size() + day_items.size());
    for (size_t item = 0; item < by_index.size(); ++item)
      if (by_index[item].n)
        cursor->by_item.emplace_back(static_cast<int64_t>(item), by_index[item]);
    for (const auto& [item, s] : items)
      if (s.n) cursor->by_item.emplace_back(item, s);
    // k is the item in this grouping too; the day is told by s.day, as such a group holds counts
    // of one day only.
    for (const auto& [key, s] : day_items)
      if (s.n) cursor->by_item.emplace_back(key.second, s);
  }
  return SQLITE_OK;
}

int sums_next(sqlite3_vtab_cursor* base) {
  ++reinterpret_cast<SumsCursor*>(base)->at;
  return SQLITE_OK;
}

int sums_eof(sqlite3_vtab_cursor* base) {
  const auto* c = reinterpret_cast<SumsCursor*>(base);
  return c->at >= (c->nodes ? c->by_node.size() : c->by_item.size());
}

int sums_column(sqlite3_vtab_cursor* base, sqlite3_context* out, int column) {
  const auto* c = reinterpret_cast<SumsCursor*>(base);
  const Sums& s = c->nodes ? c->by_node[c->at].second : c->by_item[c->at].second;
  switch (column) {
    case 0:
      if (c->nodes) {
        const std::string& node = c->by_node[c->at].first;
        // SQLITE_TRANSIENT makes SQLite copy the text, so the value does not depend on the
        // cursor's vector afterwards.
        sqlite3_result_text(out, node.data(), static_cast<int>(node.size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_result_int64(out, c->by_item[c->at].first);
      }
      break;
    case 1: sqlite3_result_int64(out, s.n); break;
    case 2: sqlite3_result_int64(out, s.cps_sum); break;
    case 3: sqlite3_result_int64(out, s.cps_count); break;
    case 4: sqlite3_result_int64(out, s.day); break;
    default: sqlite3_result_null(out); break;
  }
  return SQLITE_OK;
}

int sums_rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(reinterpret_cast<SumsCursor*>(base)->at);
  return SQLITE_OK;
}

// --- day_tally_rows ----------------------------------------------------------

constexpr const char* kRowsSchema =
    "CREATE TABLE x (list, item, day, node, local, sysop, transfers, cps_sum, cps_count)";
constexpr int kListColumn = 0, kDayColumn = 2;

// The index plan's number: which bounds are given, in the order of the
// arguments (the list, then the day's lower and upper bound; an equality of
// the day is both).
constexpr int kPlanList = 1, kPlanFrom = 2, kPlanTo = 4, kPlanEqual = 8;

// Keeps one stored row at a time, its entries decoded in `counts` and `at` on the current one, so
// a long scan does not gather its whole result in memory as tally_sums does.
struct RowsCursor {
  sqlite3_vtab_cursor base{};
  OwnedStatement rows;
  bool row = false;  // the statement is on a row
  int64_t list = 0, day = 0;
  std::string node;
  std::vector<DayCount> counts;
  size_t at = 0;
};

int rows_best_index(sqlite3_vtab*, sqlite3_index_info* info) {
  // SQLite checks each condition again (omit stays 0): the bounds only
  // narrow what is read, so > and < are read as >= and <=.
  int list_at = -1, lower_at = -1, upper_at = -1, equal_at = -1;
  // The conditions are optional here, so one that is not usable is passed over and does not refuse
  // the plan. Where several set the same bound the last is used, and SQLite's own check takes care
  // of the others.
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (!c.usable) continue;
    if (c.iColumn == kListColumn && c.op == SQLITE_INDEX_CONSTRAINT_EQ) list_at = i;
    if (c.iColumn != kDayColumn) continue;
    if (c.op == SQLITE_INDEX_CONSTRAINT_EQ) equal_at = i;
    if (c.op == SQLITE_INDEX_CONSTRAINT_GE || c.op == SQLITE_INDEX_CONSTRAINT_GT) lower_at = i;
    if (c.op == SQLITE_INDEX_CONSTRAINT_LE || c.op == SQLITE_INDEX_CONSTRAINT_LT) upper_at = i;
  }
  int plan = 0, argument = 0;
  if (equal_at >= 0) lower_at = equal_at, upper_at = -1, plan |= kPlanEqual;
  // With list = 2, day >= 10 and day < 20 the arguments are numbered 1, 2 and 3 and the plan is 1
  // + 2 + 4 = 7; day = 10 alone gives one argument and the plan 8 + 2 = 10. rows_filter() takes
  // the arguments in this same order, so the two must change together.
  if (list_at >= 0) info->aConstraintUsage[list_at].argvIndex = ++argument, plan |= kPlanList;
  if (lower_at >= 0) info->aConstraintUsage[lower_at].argvIndex = ++argument, plan |= kPlanFrom;
  if (upper_at >= 0) info->aConstraintUsage[upper_at].argvIndex = ++argument, plan |= kPlanTo;
  info->idxNum = plan;
  info->estimatedCost = list_at < 0 ? 1e6 : (lower_at >= 0 || upper_at >= 0) ? 100 : 1000;
  return SQLITE_OK;
}

int rows_open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = &(new RowsCursor())->base;
  return SQLITE_OK;
}

int rows_close(sqlite3_vtab_cursor* cursor) {
  delete reinterpret_cast<RowsCursor*>(cursor);
  return SQLITE_OK;
}

// Steps to the next row of day_tallies that holds an entry; SQLITE_OK
// with `row` false at the end.
int next_value(RowsCursor* c) {
  // Goes on past a value without entries, so that a cursor on a row has an entry for rows_column()
  // to read. The node is copied because the view of it ends with the next step.
  for (;;) {
    const int rc = sqlite3_step(c->rows.get());
    if (rc == SQLITE_DONE) {
      c->row = false;
      return SQLITE_OK;
    }
    if (rc != SQLITE_ROW) return rc;
    sqlite3_stmt* s = c->rows.get();
    c->list = sqlite3_column_int64(s, 0);
    c->day = sqlite3_column_int64(s, 1);
    c->node = std::string(column_text(s, 2));
    c->counts.clear();
    if (!decode_day_counts(column_bytes(s, 3), [c](const DayCount& d) { c->counts.push_back(d); }))
      return SQLITE_CORRUPT;
    c->at = 0;
    c->row = true;
    if (!c->counts.empty()) return SQLITE_OK;
  }
}

int rows_filter(sqlite3_vtab_cursor* base, int plan, const char*, int, sqlite3_value** argv) {
  auto* c = reinterpret_cast<RowsCursor*>(base);
  auto* table = reinterpret_cast<Table*>(base->pVtab);
  KeyRange range;
  int argument = 0;
  // A bound that is not a whole number (NULL, text) reads every day: SQLite's
  // own check of the condition then decides.
  const auto number = [&](int64_t& into) {
    // Uses up one argument for each bound in the plan, whole number or not; leaving one out would
    // shift those after it.
    sqlite3_value* v = argv[argument++];
    const bool whole = sqlite3_value_numeric_type(v) == SQLITE_INTEGER;
    if (whole) into = sqlite3_value_int64(v);
    return whole;
  };
  // A list that is not a whole number leaves one_list false, so the rows of all lists are read and
  // SQLite's check sorts them out.
  if (plan & kPlanList) range.one_list = number(range.list);
  if (plan & kPlanFrom) {
    const bool whole = number(range.first_day);
    if ((plan & kPlanEqual) && whole) range.last_day = range.first_day;
  }
  if (plan & kPlanTo) number(range.last_day);
  c->rows.reset(range_statement(table->db, range));
  if (!c->rows) return set_error(base->pVtab, sqlite3_errmsg(table->db));
  const int rc = next_value(c);
  if (rc == SQLITE_CORRUPT) return set_error(base->pVtab, "the store's day tallies are damaged");
  return rc == SQLITE_OK ? SQLITE_OK : set_error(base->pVtab, sqlite3_errmsg(table->db));
}

int rows_next(sqlite3_vtab_cursor* base) {
  auto* c = reinterpret_cast<RowsCursor*>(base);
  // The entries already decoded come first; the statement is stepped only after the last of them,
  // so damage in a later row shows up here and not in rows_filter().
  if (++c->at < c->counts.size()) return SQLITE_OK;
  const int rc = next_value(c);
  if (rc == SQLITE_CORRUPT) return set_error(base->pVtab, "the store's day tallies are damaged");
  return rc;
}

int rows_eof(sqlite3_vtab_cursor* base) { return !reinterpret_cast<RowsCursor*>(base)->row; }

int rows_column(sqlite3_vtab_cursor* base, sqlite3_context* out, int column) {
  const auto* c = reinterpret_cast<RowsCursor*>(base);
  const DayCount& d = c->counts[c->at];
  switch (column) {
    case 0: sqlite3_result_int64(out, c->list); break;
    case 1: sqlite3_result_int64(out, d.item); break;
    case 2: sqlite3_result_int64(out, c->day); break;
    case 3:
      sqlite3_result_text(out, c->node.data(), static_cast<int>(c->node.size()), SQLITE_TRANSIENT);
      break;
    case 4: sqlite3_result_int64(out, d.local); break;
    case 5: sqlite3_result_int64(out, d.sysop); break;
    case 6: sqlite3_result_int64(out, d.transfers); break;
    case 7: sqlite3_result_int64(out, d.cps_sum); break;
    case 8: sqlite3_result_int64(out, d.cps_count); break;
    default: sqlite3_result_null(out); break;
  }
  return SQLITE_OK;
}

int rows_rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(reinterpret_cast<RowsCursor*>(base)->at);
  return SQLITE_OK;
}

sqlite3_module make_module(
    int (*connect)(sqlite3*, void*, int, const char* const*, sqlite3_vtab**, char**),
    int (*best_index)(sqlite3_vtab*, sqlite3_index_info*),
    int (*open)(sqlite3_vtab*, sqlite3_vtab_cursor**), int (*close)(sqlite3_vtab_cursor*),
    int (*filter)(sqlite3_vtab_cursor*, int, const char*, int, sqlite3_value**),
    int (*next)(sqlite3_vtab_cursor*), int (*eof)(sqlite3_vtab_cursor*),
    int (*column)(sqlite3_vtab_cursor*, sqlite3_context*, int),
    int (*rowid)(sqlite3_vtab_cursor*, sqlite3_int64*)) {
  // Zeroed, so the functions not set below are null; without xUpdate SQLite treats both tables as
  // read-only.
  sqlite3_module m{};
  m.iVersion = 0;
  m.xCreate = nullptr;  // eponymous only: the module's name is the table
  m.xConnect = connect;
  m.xBestIndex = best_index;
  m.xDisconnect = disconnect_table<Table>;
  m.xDestroy = disconnect_table<Table>;
  m.xOpen = open;
  m.xClose = close;
  m.xFilter = filter;
  m.xNext = next;
  m.xEof = eof;
  m.xColumn = column;
  m.xRowid = rowid;
  return m;
}

int sums_connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char** error) {
  return connect_table<Table>(db, kSumsSchema, out, error);
}
int rows_connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char** error) {
  return connect_table<Table>(db, kRowsSchema, out, error);
}

// SQLite keeps the pointer to a module and not a copy, so both modules must last as long as the
// connections that use them.
const sqlite3_module kSumsModule =
    make_module(sums_connect, sums_best_index, sums_open, sums_close, sums_filter, sums_next,
                sums_eof, sums_column, sums_rowid);
const sqlite3_module kRowsModule =
    make_module(rows_connect, rows_best_index, rows_open, rows_close, rows_filter, rows_next,
                rows_eof, rows_column, rows_rowid);

}  // namespace

// A module belongs to one connection, so each connection that reads the tallies this way needs the
// call. No client data is passed, as connect_table() is given the connection by SQLite.
void add_day_tally_tables(sqlite3* db) {
  sqlite3_create_module(db, "tally_sums", &kSumsModule, nullptr);
  sqlite3_create_module(db, "day_tally_rows", &kRowsModule, nullptr);
}

}  // namespace glean
