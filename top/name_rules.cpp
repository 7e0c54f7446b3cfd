/*
 * Keeps the rules on hidden and merged callers in the store and applies them to names and counts.
 * Names are compared in folded form, while the target of a merge keeps the spelling it was given.
 * Queries load the rules with stored_name_rules and pass them to counted_as, which decides for one
 * caller, or to count_as_named, which adds up a whole list. The functions that change a rule
 * rebuild the hidden tallies before they commit, so that both change in one transaction.
 */
#include "top/name_rules.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "top/tallies.h"

namespace glean {
namespace {

std::string shown(const FoldedName& name) {
  return name.second.empty() ? name.first : name.first + " " + name.second;
}

// A binary search: the merges must be sorted by their folded `from`, as stored_name_rules loads
// them.
const NameMerge* merge_from(const NameRules& rules, const FoldedName& name) {
  const auto at =
      std::lower_bound(rules.merged.begin(), rules.merged.end(), name,
                       [](const NameMerge& m, const FoldedName& n) { return m.from < n; });
  return at != rules.merged.end() && at->from == name ? &*at : nullptr;
}

// Deletes the row of `name` through `sql` (a constant statement with the
// folded first and last name as ?1 and ?2); `missing` when there was none.
std::string drop_name(Database& db, const char* sql, const PersonName& name,
                      std::string_view missing) {
  WriteTransaction tx(db);
  const FoldedName f = folded(name);
  Statement drop(db, sql);
  drop.bind(1, f.first).bind(2, f.second).run();
  // No row deleted means no such rule: the message goes back before any rebuild or commit.
  if (sqlite3_changes(db.get()) == 0) return shown(f) + std::string(missing);
  rebuild_hidden_tallies(db);
  tx.commit();
  return {};
}

bool is_hidden(const NameRules& rules, const FoldedName& name) {
  return std::binary_search(rules.hidden.begin(), rules.hidden.end(), name);
}

}  // namespace

FoldedName folded(const PersonName& name) { return {fold_name(name.first), fold_name(name.last)}; }

// Splits at the first blank after trimming: " ANN  LEE SMITH " gives "ANN" and "LEE SMITH", and a
// single word leaves the last name empty.
PersonName name_argument(std::string_view text) {
  const auto trim = [](std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
  };
  text = trim(text);
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return {std::string(text), ""};
  return {std::string(text.substr(0, blank)), std::string(trim(text.substr(blank + 1)))};
}

// The ORDER BY is needed, not cosmetic: is_hidden and merge_from search these lists by halving.
NameRules stored_name_rules(Database& db) {
  NameRules rules;
  Statement hidden(db, "SELECT first_name, last_name FROM hidden_names ORDER BY 1, 2");
  while (hidden.step()) rules.hidden.emplace_back(hidden.text(0), hidden.text(1));
  Statement merged(db,
                   "SELECT first_name, last_name, into_first, into_last FROM merged_names "
                   "ORDER BY 1, 2");
  while (merged.step())
    rules.merged.push_back({{std::string(merged.text(0)), std::string(merged.text(1))},
                            {std::string(merged.text(2)), std::string(merged.text(3))}});
  return rules;
}

// Follows one caller through the rules. Without a matching rule the result has no merged_as and is
// not hidden, and the caller counts under its own name.
CountedAs counted_as(const NameRules& rules, std::string_view first, std::string_view last) {
  CountedAs as;
  if (rules.empty()) return as;
  FoldedName name{fold_name(first), fold_name(last)};
  as.hidden = is_hidden(rules, name);
  // Along the merges (A into B, B into C: A counts as C); a merge never
  // leads back to a name on its way (merge_name refuses it).
  for (size_t step = 0; step <= rules.merged.size(); ++step) {
    const NameMerge* merge = merge_from(rules, name);
    if (!merge) break;
    as.merged_as = merge->into;
    name = folded(merge->into);
    // Hiding carries along the chain: with A merged into B and B hidden, A is hidden too, as is A
    // when its own name is hidden.
    as.hidden = as.hidden || is_hidden(rules, name);
  }
  // The caller merged into: its own spelling becomes the merged caller's.
  if (!as.merged_as)
    for (const NameMerge& m : rules.merged)
      if (folded(m.into) == name) {
        as.merged_as = m.into;
        break;
      }
  return as;
}

// Compares merge targets folded, so a change in a target's spelling that folds away leaves the
// rules the same.
bool same_rules(const NameRules& a, const NameRules& b) {
  return a.hidden == b.hidden &&
         std::equal(a.merged.begin(), a.merged.end(), b.merged.begin(), b.merged.end(),
                    [](const NameMerge& x, const NameMerge& y) {
                      return x.from == y.from && folded(x.into) == folded(y.into);
                    });
}

// Goes through counted_as and not just the hidden list, so that callers merged into a hidden name
// are included.
std::vector<int64_t> hidden_callers(Database& db, const NameRules& rules) {
  std::vector<int64_t> ids;
  if (rules.hidden.empty()) return ids;
  Statement callers(db, "SELECT id, first_name, last_name FROM callers");
  while (callers.step())
    if (counted_as(rules, callers.text(1), callers.text(2)).hidden)
      ids.push_back(callers.integer(0));
  return ids;
}

// Drops hidden callers unless asked for, adds up those that count as one, and sorts anew, since
// sums can overtake: 5 and 4 merged pass a caller with 7.
std::vector<CallerCounts> count_as_named(const NameRules& rules, bool with_hidden,
                                         std::vector<CallerCounts> callers) {
  std::vector<CallerCounts> out;
  std::map<FoldedName, size_t> merged;  // a merged caller's row in `out`
  for (CallerCounts& caller : callers) {
    const CountedAs as = counted_as(rules, caller.first, caller.last);
    if (as.hidden && !with_hidden) continue;
    if (!as.merged_as) {
      out.push_back(std::move(caller));
      continue;
    }
    // The index stored is where the new row will land, so the push_back below must follow at once
    // when the name was added.
    const auto [at, added] = merged.try_emplace(folded(*as.merged_as), out.size());
    if (added) {
      out.push_back({as.merged_as->first, as.merged_as->last, std::move(caller.counts)});
      continue;
    }
    std::vector<int64_t>& sum = out[at->second].counts;
    for (size_t i = 0; i < sum.size() && i < caller.counts.size(); ++i) sum[i] += caller.counts[i];
  }
  std::sort(out.begin(), out.end(), [](const CallerCounts& a, const CallerCounts& b) {
    // Order follows the first count, most first, with a missing one taken as 0; ties go by the
    // names' spelling.
    const int64_t na = a.counts.empty() ? 0 : a.counts[0], nb = b.counts.empty() ? 0 : b.counts[0];
    if (na != nb) return na > nb;
    return std::tie(a.first, a.last) < std::tie(b.first, b.last);
  });
  return out;
}

std::string hide_name(Database& db, const PersonName& name) {
  WriteTransaction tx(db);
  Statement add(db, "INSERT OR IGNORE INTO hidden_names (first_name, last_name) VALUES (?1, ?2)");
  const FoldedName f = folded(name);
  add.bind(1, f.first).bind(2, f.second).run();
  // A name already hidden is ignored by the INSERT and changes no row, which spares the rebuild;
  // the call still succeeds.
  if (sqlite3_changes(db.get()) > 0) rebuild_hidden_tallies(db);
  tx.commit();
  return {};
}

std::string unhide_name(Database& db, const PersonName& name) {
  return drop_name(db, "DELETE FROM hidden_names WHERE first_name = ?1 AND last_name = ?2", name,
                   " is not hidden");
}

// Returns an empty string on success, otherwise the reason for the refusal, with nothing written.
std::string merge_name(Database& db, const PersonName& from, const PersonName& into) {
  WriteTransaction tx(db);
  const FoldedName f = folded(from);
  if (f == folded(into)) return shown(f) + " cannot be merged into itself";
  // The merges as they would be: INTO must not lead back to FROM.
  NameRules rules = stored_name_rules(db);
  // An earlier merge of FROM is left out of the check, because the new one is to take its place.
  std::erase_if(rules.merged, [&f](const NameMerge& m) { return m.from == f; });
  FoldedName name = folded(into);
  for (size_t step = 0; step <= rules.merged.size(); ++step) {
    // With B merged into A, a request for A into B starts at B, steps to A and is refused; stored,
    // it would make a circle.
    if (name == f) return shown(folded(into)) + " is already merged into " + shown(f);
    const NameMerge* merge = merge_from(rules, name);
    if (!merge) break;
    name = folded(merge->into);
  }
  Statement add(db,
                "INSERT OR REPLACE INTO merged_names (first_name, last_name, into_first, "
                "into_last) VALUES (?1, ?2, ?3, ?4)");
  add.bind(1, f.first).bind(2, f.second).bind(3, into.first).bind(4, into.last).run();
  rebuild_hidden_tallies(db);
  tx.commit();
  return {};
}

std::string unmerge_name(Database& db, const PersonName& from) {
  return drop_name(db, "DELETE FROM merged_names WHERE first_name = ?1 AND last_name = ?2", from,
                   " is not merged");
}

}  // namespace glean
