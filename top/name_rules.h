#pragma once
// Names the sysop hides from the lists (co-sysops, test accounts, bots) and
// spellings merged into one caller ("JON SMITH" into "JOHN SMITH"). Kept in
// the store and applied when a list is made, so they hold for everything
// already stored and can be undone. Names are compared as the SysOp names
// are (A-Z without regard to case, trailing blanks removed).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "top/sqlite_db.h"
#include "top/sysop_set.h"

namespace glean {

using FoldedName = std::pair<std::string, std::string>;

struct NameMerge {
  FoldedName from;
  PersonName into;  // as the sysop typed it: the merged caller's name in the lists
};

struct NameRules {
  std::vector<FoldedName> hidden;  // sorted
  std::vector<NameMerge> merged;   // sorted by `from`
  bool empty() const { return hidden.empty() && merged.empty(); }
};

NameRules stored_name_rules(Database& db);
// Whether two sets of rules hide and merge the same names.
bool same_rules(const NameRules& a, const NameRules& b);

// How the lists count a caller.
struct CountedAs {
  bool hidden = false;                  // it, or the caller it is merged into, is hidden
  std::optional<PersonName> merged_as;  // the name of its merged caller; none: its own
};
CountedAs counted_as(const NameRules& rules, std::string_view first, std::string_view last);

// The store's ids of the callers that `rules` hide.
std::vector<int64_t> hidden_callers(Database& db, const NameRules& rules);

// A caller's counts in a list: its name and the list's numbers.
struct CallerCounts {
  std::string first, last;
  std::vector<int64_t> counts;
};
// The counts as the lists show them: hidden callers left out (unless
// `with_hidden`), merged ones added up under their merged name; sorted by
// the first count, most first, then by name in byte order.
std::vector<CallerCounts> count_as_named(const NameRules& rules, bool with_hidden,
                                         std::vector<CallerCounts> callers);

// "FIRST LAST" as a caller's name: the first word, then the rest (as a
// sign-on line gives them); blanks around either left out.
PersonName name_argument(std::string_view text);
FoldedName folded(const PersonName& name);

// The changes, each in one write transaction; an empty string when done,
// else why not ("JOHN SMITH is not hidden").
std::string hide_name(Database& db, const PersonName& name);
std::string unhide_name(Database& db, const PersonName& name);
std::string merge_name(Database& db, const PersonName& from, const PersonName& into);
std::string unmerge_name(Database& db, const PersonName& from);

}  // namespace glean
