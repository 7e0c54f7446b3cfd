// The tallies of each day: their value's bytes, the adding up of a run's
// counts to the stored ones, and the two tables the lists read them through.
#include "top/day_tallies.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "top/day_counts.h"
#include "top/sqlite_db.h"

namespace glean {
namespace {

std::string text_of(const std::vector<DayCount>& counts) {
  std::string out;
  for (const DayCount& c : counts)
    out += std::to_string(c.item) + (c.local ? "L" : "") + (c.sysop ? "S" : "") + ":" +
           std::to_string(c.transfers) + "/" + std::to_string(c.cps_sum) + "/" +
           std::to_string(c.cps_count) + " ";
  return out;
}

TEST(DayCounts, ValuesKeepEveryEntryAsItWas) {
  const std::vector<std::vector<DayCount>> cases = {
      {},
      {{0, false, false, 1, 0, 0}},
      // Every variant of one item, sums on some, large items and counts.
      {{7, false, false, 3, 0, 0},
       {7, false, true, 1, 28800, 1},
       {7, true, false, 2, 0, 0},
       {7, true, true, 1, 9999, 1}},
      {{1, false, false, 1, 0, 0},
       {(int64_t{1} << 40) + 5, false, false, int64_t{1} << 33, INT64_MAX, 3},
       {INT64_MAX >> 3, true, true, 1, 0, 0}},
  };
  for (const auto& counts : cases) {
    SCOPED_TRACE(text_of(counts));
    EXPECT_EQ(text_of(day_counts_of(encode_day_counts(counts))), text_of(counts));
  }
  // A few bytes an entry where the items are near each other.
  EXPECT_EQ(encode_day_counts({{10, false, false, 1, 0, 0}, {11, false, false, 2, 0, 0}}).size(),
            4u);
}

TEST(DayCounts, AValueCutShortOrDamagedIsToldApart) {
  const std::string whole = encode_day_counts(
      {{5, false, false, 300, 0, 0}, {9, true, false, 1, 2400, 1}, {12, false, true, 1, 0, 0}});
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    std::vector<DayCount> seen;
    const bool read =
        decode_day_counts(whole.substr(0, cut), [&seen](const DayCount& c) { seen.push_back(c); });
    // A cut between entries reads as fewer entries; within one it is damaged.
    if (read) {
      EXPECT_LT(seen.size(), 3u) << cut;
    }
  }
  EXPECT_FALSE(decode_day_counts(std::string(11, '\xFF'), [](const DayCount&) {}));
  EXPECT_FALSE(decode_day_counts(std::string("\x08", 1), [](const DayCount&) {}));
}

TEST(DayCounts, MergedListsAddUpTheKeysOfBoth) {
  const std::vector<DayCount> a = {
      {1, false, false, 1, 0, 0}, {3, false, false, 2, 10, 1}, {3, true, false, 1, 0, 0}};
  const std::vector<DayCount> b = {
      {2, false, false, 5, 0, 0}, {3, false, false, 1, 20, 1}, {4, false, true, 1, 0, 0}};
  EXPECT_EQ(text_of(merge_day_counts(a, b)), "1:1/0/0 2:5/0/0 3:3/30/2 3L:1/0/0 4S:1/0/0 ");
  EXPECT_EQ(text_of(merge_day_counts({}, b)), text_of(b));
  EXPECT_EQ(text_of(merge_day_counts(a, {})), text_of(a));
}

class DayTalliesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.exec(
        "CREATE TABLE day_tallies (id INTEGER PRIMARY KEY, list INTEGER NOT NULL, day INTEGER "
        "NOT NULL, node TEXT NOT NULL, part INTEGER NOT NULL, counts BLOB NOT NULL, UNIQUE (list, "
        "day, node, part))");
  }
  void TearDown() override { std::filesystem::remove(path_); }

  static std::string scratch_path() {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("glean-day-tallies-" + std::to_string(::getpid()) + ".db"))
                                 .string();
    std::filesystem::remove(path);
    return path;
  }

  // The rows of `sql`, each its columns separated by blanks.
  std::vector<std::string> rows(const std::string& sql) {
    Statement s(db_, sql.c_str());
    const int columns =
        1 + static_cast<int>(std::count(sql.begin(), sql.begin() + sql.find(" FROM "), ','));
    std::vector<std::string> out;
    while (s.step()) {
      std::string row;
      for (int c = 0; c < columns; ++c) {
        if (c) row += ' ';
        row += s.text(c);
      }
      out.push_back(row);
    }
    return out;
  }

  const std::string path_ = scratch_path();
  Database db_{path_, true, 1000};
};

TEST_F(DayTalliesTest, ARunsCountsAreAddedToTheDaysStoredOnes) {
  DayTallyWriter writer(db_);
  writer.add(1, 9570, "001", {{4, false, false, 1, 0, 0}, {9, false, false, 2, 0, 0}});
  writer.add(1, 9570, "001", {{4, false, false, 1, 0, 0}, {6, true, false, 1, 0, 0}});
  writer.add(1, 9570, "002", {{4, false, false, 5, 0, 0}});
  writer.add(1, 9571, "001", {});  // nothing: no row
  EXPECT_EQ(rows("SELECT item, day, node, local, transfers FROM day_tally_rows WHERE list = 1"),
            (std::vector<std::string>{"4 9570 001 0 2", "6 9570 001 1 1", "9 9570 001 0 2",
                                      "4 9570 002 0 5"}));
  // A day's part of a few thousand bytes is left as it is: the next counts
  // go to a new part, and the lists add the parts up.
  std::vector<DayCount> many;
  for (int64_t item = 1; item <= 2000; ++item) many.push_back({item * 100, false, false, 1, 0, 0});
  writer.add(2, 9570, "001", many);
  writer.add(2, 9570, "001", {{7, true, false, 1, 0, 0}, {100, false, false, 2, 0, 0}});
  writer.add(2, 9570, "001", {{100, false, false, 4, 0, 0}});
  EXPECT_EQ(rows("SELECT part, count(*) FROM day_tallies WHERE list = 2 GROUP BY part"),
            (std::vector<std::string>{"0 1", "1 1"}));
  EXPECT_EQ(rows("SELECT k, n FROM tally_sums(2, 9570, 9570, '', 1, 1, 0, '', 0) WHERE k IN (7, "
                 "100, 200)"),
            (std::vector<std::string>{"7 1", "100 7", "200 1"}));
  // A damaged stored value is never added to: the import fails instead.
  db_.exec("UPDATE day_tallies SET counts = x'FFFF' WHERE node = '002'");
  EXPECT_THROW(writer.add(1, 9570, "002", {{4, false, false, 1, 0, 0}}), StoreError);
}

TEST_F(DayTalliesTest, TheTablesReadTheDaysAndNodesAsked) {
  DayTallyWriter writer(db_);
  writer.add(3, -1, "001", {{8, false, false, 1, 0, 0}});  // undated
  writer.add(3, 9570, "001", {{8, false, false, 2, 100, 2}, {8, true, true, 1, 0, 0}});
  writer.add(3, 9571, "001", {{8, false, false, 1, 50, 1}, {9, false, true, 4, 0, 0}});
  writer.add(3, 9571, "002", {{9, false, false, 3, 0, 0}});
  writer.add(3, 9572, "002", {{8, false, false, 1, 0, 0}});
  writer.add(4, 9571, "002", {{1, false, false, 7, 0, 0}});
  struct Case {
    const char* args;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"3, 9570, 9571, '', 0, 0, 0, '', 0",
       {"8 3 150 3 9570", "9 3 0 0 9571"}},  // nothing local, no SysOp
      {"3, 9570, 9571, '', 1, 1, 0, '', 0", {"8 4 150 3 9570", "9 7 0 0 9571"}},
      {"3, -1, 9572, '', 0, 0, 0, '', 0", {"8 5 150 3 -1", "9 3 0 0 9571"}},
      {"3, 9571, 9572, '002', 0, 0, 0, '', 0", {"8 1 0 0 9572", "9 3 0 0 9571"}},
      {"3, 9571, 9572, '001\n002', 0, 1, 0, '', 0", {"8 2 50 1 9571", "9 7 0 0 9571"}},
      {"3, 9570, 9572, '', 0, 0, 1, '', 0", {"001 3 150 3 9570", "002 4 0 0 9571"}},  // by node
      {"3, 9570, 9572, '', 0, 0, 2, '', 0",                                           // by day
       {"8 2 100 2 9570", "8 1 50 1 9571", "9 3 0 0 9571", "8 1 0 0 9572"}},
      {"4, 0, 100, '', 1, 1, 0, '', 0", {}},
      // Only the entries of some callers: an item's bits from the shift on.
      {"3, 9570, 9571, '', 1, 1, 0, '8', 0", {"8 4 150 3 9570"}},
      {"3, 9570, 9571, '', 1, 1, 0, '5\n4', 1", {"8 4 150 3 9570", "9 7 0 0 9571"}},
      {"3, 9570, 9571, '', 1, 1, 0, '5\n7', 0", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::vector<std::string> got = rows(std::string("SELECT k, n, cps_sum, cps_count, day FROM "
                                                    "tally_sums(") +
                                        c.args + ")");
    if (std::string(c.args).find(", 2, ") == std::string::npos) std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.rows);
  }
  // The rows' table reads any bounds of the day and list, the other
  // conditions as a table's.
  EXPECT_EQ(rows("SELECT day, item FROM day_tally_rows WHERE list = 3 AND day > 9570 AND day < "
                 "9572 AND node = '001'"),
            (std::vector<std::string>{"9571 8", "9571 9"}));
  EXPECT_EQ(rows("SELECT count(*) FROM day_tally_rows WHERE day = 9571"),
            std::vector<std::string>{"4"});
  EXPECT_EQ(rows("SELECT count(*) FROM day_tally_rows WHERE list IN (3, 4) AND day >= 9571"),
            std::vector<std::string>{"5"});
  EXPECT_EQ(rows("SELECT count(*) FROM day_tally_rows"), std::vector<std::string>{"8"});
  // A damaged value fails the statement that reads it.
  db_.exec("UPDATE day_tallies SET counts = x'FF' WHERE day = 9572");
  EXPECT_THROW(rows("SELECT count(*) FROM tally_sums(3, 0, 99999, '', 1, 1, 0, '', 0)"),
               StoreError);
  EXPECT_THROW(rows("SELECT count(*) FROM day_tally_rows WHERE list = 3"), StoreError);
}

}  // namespace
}  // namespace glean
