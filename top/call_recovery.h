#pragma once
// The upgrade of a store that kept no calls (schema version 3 and before):
// the calls of every stored log that is still there and still the same up
// to its read point are taken from it; for the others, the store keeps from
// which day on every call is known (calls_known), which `show` says.
#include <optional>

#include "top/civil_date.h"
#include "top/sqlite_db.h"

namespace glean {

// The first schema version that keeps calls.
constexpr int kFirstVersionWithCalls = 4;

// Inside the upgrade's transaction, once the schema is the newest.
void recover_stored_calls(Database& db);

// The first day from which every call is stored; none when every call of
// every log read is.
std::optional<Day> calls_known_from(Database& db);

}  // namespace glean
