#pragma once
// The step of a store's upgrade that gives every stored transfer the rate
// its own line states: stores made before kept a remote upload's connect
// speed as its rate, a download line without a rate the rate of the
// transfer before, and a local transfer's "9999" mark. Where the log is
// still there and still the same up to the point it was read to, each
// transfer's line is read again; where it is not, a rate that may be one of
// those is dropped (an upload's, a local transfer's, and a download's that
// equals the rate of the transfer before it in its log, which it may have
// been carried from), and the others are kept.
#include "top/sqlite_db.h"

namespace glean {

// Within the upgrade's transaction; the tallies are counted again at its
// last step.
void restate_rates(Database& db);

}  // namespace glean
