/*
 * Folds SysOp names into a sorted set and brings the store's names, caller marks and tallies in
 * line with it. Lookups fold their name the same way and search by halves, so the set must be
 * sorted.
 */
#include "top/sysop_set.h"

#include <algorithm>

#include "common/dos/fixed_text.h"
#include "top/tallies.h"

namespace glean {
std::string fold_name(std::string_view text) {
  std::string out(strip_trailing_blanks(text));
  // Only a-z change: "Ann  " becomes "ANN", while accented letters keep their bytes.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool same_person(const PersonName& a, std::string_view first, std::string_view last) {
  return fold_name(a.first) == fold_name(first) && fold_name(a.last) == fold_name(last);
}

SysopSet make_sysop_set(const std::vector<PersonName>& names) {
  SysopSet set;
  for (const PersonName& name : names)
    set.emplace_back(fold_name(name.first), fold_name(name.last));
  std::sort(set.begin(), set.end());
  // unique drops only neighbours that are equal, hence the sort before it.
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

bool in_sysop_set(const SysopSet& set, std::string_view first, std::string_view last) {
  return std::binary_search(set.begin(), set.end(),
                            std::make_pair(fold_name(first), fold_name(last)));
}

SysopSet stored_sysop_set(Database& db) {
  SysopSet set;
  // Read in sorted order because sync_sysop_set compares the sets element by element.
  Statement q(db, "SELECT first_name, last_name FROM sysops ORDER BY first_name, last_name");
  while (q.step()) set.emplace_back(q.text(0), q.text(1));
  return set;
}

void sync_sysop_set(Database& db, const SysopSet& set) {
  if (stored_sysop_set(db) == set) return;
  db.exec("DELETE FROM sysops");
  Statement add(db, "INSERT INTO sysops (first_name, last_name) VALUES (?1, ?2)");
  for (const auto& [first, last] : set) add.bind(1, first).bind(2, last).run();
  Statement callers(db, "SELECT id, first_name, last_name, sysop FROM callers");
  Statement mark(db, "UPDATE callers SET sysop = ?2 WHERE id = ?1");
  // Changes are collected first, so that callers is not updated while the query still reads it.
  std::vector<std::pair<int64_t, bool>> changed;
  while (callers.step()) {
    const bool sysop = in_sysop_set(set, callers.text(1), callers.text(2));
    if (sysop != (callers.integer(3) != 0)) changed.emplace_back(callers.integer(0), sysop);
  }
  for (const auto& [id, sysop] : changed) mark.bind(1, id).bind(2, int64_t{sysop}).run();
  // Tallies are keyed by the SysOp mark, so a changed mark makes the stored counts wrong.
  if (!changed.empty()) rebuild_tallies(db);
}

}  // namespace glean
