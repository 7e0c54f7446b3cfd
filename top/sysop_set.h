#pragma once
// The SysOps whose own transfers the leader boards leave out: names compared
// without regard to the case of A-Z, trailing blanks removed.
//
// The store marks each caller who is a SysOp, and counts its tallies apart,
// for the set of SysOp names it was last imported with (kept in the store).
// An import with another set marks the callers anew; a board asked for with
// another set than the stored one is counted from the transfers themselves.
#include <string>
#include <string_view>
#include <vector>

#include "top/sqlite_db.h"

namespace glean {

struct PersonName {
  std::string first, last;
};
bool same_person(const PersonName& a, std::string_view first, std::string_view last);
// A name as names are compared: A-Z in upper case, trailing blanks removed.
std::string fold_name(std::string_view text);

// Sorted, without doubles, each name in upper case without trailing blanks:
// two sets are the same when they compare equal.
using SysopSet = std::vector<std::pair<std::string, std::string>>;
SysopSet make_sysop_set(const std::vector<PersonName>& names);
bool in_sysop_set(const SysopSet& set, std::string_view first, std::string_view last);

SysopSet stored_sysop_set(Database& db);
// Inside an import's transaction: when `set` is not the stored one, stores
// it, marks every caller anew and counts the tallies again.
void sync_sysop_set(Database& db, const SysopSet& set);

}  // namespace glean
