#pragma once
// The store of the working directory (glean.db) opened for a command that
// only reads it, or only takes back what is in it. Such a command never makes
// a store where there is none (a run in the wrong directory leaves nothing
// behind); only an import, the watch and a name hidden or merged do.
#include <memory>

#include "top/sqlite_db.h"

namespace glean {

// The store, upgraded to this version; a StoreError naming glean.db when
// there is none yet.
std::unique_ptr<Database> open_existing_store();

}  // namespace glean
