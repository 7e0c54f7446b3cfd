// The ids a run gives its names: those the store has, and for new ones the
// ids SQLite would have given (one past the largest), stored whole however
// many wait.
#include "top/name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "top/sqlite_db.h"

namespace glean {
namespace {

std::vector<std::string> rows_of(Database& db) {
  std::vector<std::string> rows;
  Statement q(db, "SELECT id || ' ' || name FROM files ORDER BY id");
  while (q.step()) rows.emplace_back(q.text(0));
  return rows;
}

struct Store {
  Database db{":memory:", true, 0};
  explicit Store(const char* rows) {
    db.exec("CREATE TABLE files (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)");
    db.exec(rows);
  }
};

TEST(NameTableTest, KnownNamesKeepTheirIdsAndNewOnesFollowTheLargest) {
  Store store("INSERT INTO files (id, name) VALUES (1, 'A.ZIP'), (5, 'B.ZIP')");
  NameTable files(store.db, "files", "name");
  EXPECT_EQ(files.id(0, "B.ZIP"), 5);
  EXPECT_EQ(files.id(1, "C.ZIP"), 6);
  EXPECT_EQ(files.id(2, "A.ZIP"), 1);
  EXPECT_EQ(files.id(1, "C.ZIP"), 6);  // asked again: the same, stored once
  EXPECT_EQ(files.id(3, "D.ZIP"), 7);
  files.store();
  EXPECT_EQ(rows_of(store.db),
            (std::vector<std::string>{"1 A.ZIP", "5 B.ZIP", "6 C.ZIP", "7 D.ZIP"}));
  EXPECT_EQ(files.given(0), 5);
  EXPECT_EQ(files.given(3), 7);
}

TEST(NameTableTest, ManyNewNamesOfAnEmptyTableAreStoredWhole) {
  // More than a statement takes at once, across two stores.
  Store store("SELECT 1");
  NameTable files(store.db, "files", "name");
  std::vector<std::string> expected;
  for (uint32_t n = 0; n < 75; ++n) {
    std::string name = "F";
    name += std::to_string(n);
    name += ".ZIP";
    EXPECT_EQ(files.id(n, name), n + 1);
    std::string row = std::to_string(n + 1);
    row += ' ';
    expected.push_back(row + name);
    if (n == 40) files.store();
  }
  files.store();
  EXPECT_EQ(rows_of(store.db), expected);
  // A name the store has now is not inserted again by a later run.
  NameTable later(store.db, "files", "name");
  EXPECT_EQ(later.id(0, "F7.ZIP"), 8);
  EXPECT_EQ(later.id(1, "NEW.ZIP"), 76);
  later.store();
  EXPECT_EQ(rows_of(store.db).back(), "76 NEW.ZIP");
}

}  // namespace
}  // namespace glean
