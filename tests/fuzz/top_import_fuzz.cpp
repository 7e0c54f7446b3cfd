// libFuzzer target: gleantop's import over an activity log made of the
// fuzzer's bytes. Input: two bytes that choose a cut point, then the log.
//
// Beyond "no crash, no sanitizer report", each run must keep this: importing
// the log's first part and then the whole log stores exactly the transfers
// (callers, files, dates, places) and the tallies that one import of the
// whole log stores, so resuming never loses, doubles or changes a transfer
// or a count.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/fixed_text.h"
#include "common/record/node_config.h"
#include "tests/fuzz/fuzz_support.h"
#include "top/importer.h"
#include "top/schema.h"

namespace {

using glean::Database;
using glean::Statement;

std::vector<std::string> stored(Database& db) {
  Statement s(db,
              "SELECT t.line || '|' || t.byte_offset || '|' || ifnull(t.date, '-') || '|' || "
              "t.time || '|' || hex(c.first_name) || '|' || hex(c.last_name) || '|' || "
              "hex(f.name) || '|' || hex(p.name) || '|' || t.rate || '|' || t.local FROM "
              "transfers t JOIN callers c ON c.id = t.caller_id JOIN files f ON f.id = "
              "t.file_id JOIN protocols p ON p.id = t.protocol_id ORDER BY t.byte_offset");
  std::vector<std::string> rows;
  while (s.step()) rows.emplace_back(s.text(0));
  // And what the tallies hold of each list, day and node, for all days and
  // of each day (the items' ids are left out: a first import may number the
  // names of a line it then leaves for the next).
  Statement t(db,
              "SELECT list || '|' || day || '|' || node || '|' || sum(transfers) || '|' || "
              "sum(cps_sum) || '|' || sum(cps_count) FROM (SELECT list, day, node, transfers, "
              "cps_sum, cps_count FROM tallies UNION ALL SELECT list, day, node, transfers, "
              "cps_sum, cps_count FROM day_tally_rows) GROUP BY list, day, node ORDER BY list, "
              "day, node");
  while (t.step()) rows.emplace_back(t.text(0));
  return rows;
}

std::vector<std::string> import_in_steps(std::string_view log, size_t cut) {
  unlink("glean.db");
  unlink("glean.db-wal");
  unlink("glean.db-shm");
  Database db(glean::kStoreName, true, glean::kBusyTimeoutMs);
  glean::open_store(db);
  if (cut < log.size()) {
    glean::fuzz::write_file("ACTIVITY.001", log.substr(0, cut));
    glean::import_node(db, "001");
  }
  glean::fuzz::write_file("ACTIVITY.001", log);
  glean::import_node(db, "001");
  return stored(db);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  glean::fuzz::enter_scratch_directory("top");
  glean::NodeConfig c = glean::default_node_config("001");
  glean::set_field(c.activity_log_path, ".");
  glean::fuzz::write_file("GLEANSET.001",
                          std::string_view(reinterpret_cast<const char*>(&c), sizeof c));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view log(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t cut = log.empty() ? 0 : (size_t{data[0]} << 8 | data[1]) % (log.size() + 1);
  const auto whole = import_in_steps(log, log.size());
  const auto steps = import_in_steps(log, cut);
  glean::fuzz::require(whole == steps, "an import in two steps stores what one import stores");
  return 0;
}
