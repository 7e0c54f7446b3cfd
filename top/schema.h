#pragma once
// The store's tables and their version (PRAGMA user_version). A store of an
// older version is upgraded step by step when it is opened; a newer one is
// refused, never changed.
#include <functional>

#include "top/sqlite_db.h"

namespace glean {

constexpr int kSchemaVersion = 8;
constexpr int kBusyTimeoutMs = 10000;
constexpr const char* kStoreName = "glean.db";

// Sets WAL and brings the schema of the open store to kSchemaVersion (an
// empty file gets the tables). Throws StoreError, changing nothing, for a
// file that is not a store of this program or of a newer schema.
// An older store is upgraded in one write transaction; a process that
// finds another one upgrading it waits for it (`waiting` is called once
// when that takes longer than the busy timeout).
void open_store(Database& db, const std::function<void()>& waiting = {});
int schema_version(Database& db);
// The SQL of the step from version `from` to from + 1 (0 <= from <
// kSchemaVersion), without what the step then does to the rows: for tests
// that make a store of an older version.
const char* schema_upgrade(int from);

}  // namespace glean
