// A many-row statement whose values are bound only where they changed: each
// run stores exactly the values given for it, whatever the run before bound
// in the same place (a value, NULL, a constant or copied text).
#include "top/bound_values.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "top/sqlite_db.h"

namespace glean {
namespace {

// One value: an integer, NULL, a literal bound in place, or text copied.
struct Value {
  enum Kind { integer, null, constant, text } kind;
  int64_t number = 0;
  const char* chars = "";
};
Value I(int64_t n) { return {Value::integer, n}; }
Value N() { return {Value::null}; }
Value C(const char* s) { return {Value::constant, 0, s}; }
Value T(const char* s) { return {Value::text, 0, s}; }

void bind(BoundValues& values, int index, const Value& v) {
  switch (v.kind) {
    case Value::integer: return values.integer(index, v.number);
    case Value::null: return values.null(index);
    case Value::constant: return values.constant(index, v.chars);
    case Value::text: {
      std::string copy = v.chars;  // gone once bound: SQLite must have copied it
      return values.text(index, copy);
    }
  }
}

TEST(BoundValuesTest, EachRunStoresTheValuesGivenForIt) {
  // Runs of a statement of two rows of two values, and the rows each run
  // stores, as SQLite quotes them.
  struct Run {
    Value values[4];
    const char* rows[2];
  };
  // clang-format off
  const Run runs[] = {
      {{I(1), N(),  C("D"), I(7)},      {"1|NULL", "'D'|7"}},
      {{I(1), N(),  C("U"), I(7)},      {"1|NULL", "'U'|7"}},
      {{N(),  I(0), C("U"), T("9600")}, {"NULL|0", "'U'|'9600'"}},
      {{I(0), I(0), T("D"), T("9600")}, {"0|0",    "'D'|'9600'"}},
      {{I(0), N(),  C("D"), I(9600)},   {"0|NULL", "'D'|9600"}},
      {{I(0), N(),  C("D"), I(9600)},   {"0|NULL", "'D'|9600"}},
  };
  // clang-format on
  Database db(":memory:", true, 0);
  db.exec("CREATE TABLE t (a, b)");
  Statement insert(db, "INSERT INTO t (a, b) VALUES (?, ?), (?, ?)");
  BoundValues values(insert.get(), 4);
  std::vector<std::string> expected;
  for (const Run& run : runs) {
    for (int i = 0; i < 4; ++i) bind(values, i + 1, run.values[i]);
    ASSERT_TRUE(values.all_bound());
    insert.run();
    expected.insert(expected.end(), std::begin(run.rows), std::end(run.rows));
  }
  std::vector<std::string> rows;
  Statement q(db, "SELECT quote(a) || '|' || quote(b) FROM t ORDER BY rowid");
  while (q.step()) rows.emplace_back(q.text(0));
  EXPECT_EQ(rows, expected);
}

TEST(BoundValuesTest, AFailedBindIsToldAtTheNextLook) {
  Database db(":memory:", true, 0);
  db.exec("CREATE TABLE t (a)");
  Statement insert(db, "INSERT INTO t (a) VALUES (?)");
  BoundValues values(insert.get(), 2);
  values.integer(2, 5);  // no such parameter
  values.integer(1, 5);
  EXPECT_FALSE(values.all_bound());
  values.integer(1, 6);
  EXPECT_TRUE(values.all_bound());
}

}  // namespace
}  // namespace glean
