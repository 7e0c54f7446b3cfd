#pragma once
// gleantop import: a node's activity log into the store, each transfer once.
//
// Per log the store keeps how far it was read (whole lines only), a mark that
// knows the log again (log_fingerprint.h) and the caller state at that point
// (caller_state.h). An import finds the log as gleanrol does (GLEANSET.nnn
// and the DOS edge), looks for the stored log it continues, reads only what
// follows, and stores the new transfers together with the new point in one
// write transaction: a killed import leaves the store as before it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/failure/failure.h"
#include "common/record/node_config.h"
#include "top/sqlite_db.h"

namespace glean {

struct ImportResult {
  std::string node;
  int64_t added = 0;        // transfers stored by this run
  int64_t calls_added = 0;  // calls stored by this run
  // Sign-on lines where the board's clock misbehaved (calls stored as
  // logged): "FILE: the board's clock: what", or empty.
  std::string clock_note;
  bool unchanged = false;          // the log had nothing new; it was not read
  bool new_log = false;            // not a log read before (first, rotated, replaced)
  std::optional<Failure> failure;  // a problem of the node (its record, its log)
  bool ok() const { return !failure; }
  std::string problem() const { return failure ? failure->message() : std::string(); }
};

// Reads GLEANSET.nnn of `node` into `config` ("GLEANSET.001: cannot read the
// node record: reason", with the records there are when it is missing).
Status read_node_record(std::string_view node, NodeConfig& config);

// Imports one node. Problems of the node (record, log) come back in the
// result; failures of the store throw StoreError, with the run rolled back.
ImportResult import_node(Database& db, std::string_view node);

// For the upgrade of a store that kept no calls: stores the calls of stored
// log `log_id` up to its read point, when the log is still there and still
// the same up to it, with the open call in its stored state. False (nothing
// stored) when it is not.
bool recover_calls(Database& db, int64_t log_id);

}  // namespace glean
