/*
 * Gathers one SysOp name per readable node configuration, unfolded and with doubles left in, which
 * make_sysop_set removes.
 */
#include "top/sysop_names.h"

#include <string>

#include "common/dos/fixed_text.h"
#include "common/record/node_config.h"
#include "common/record/node_records.h"

namespace glean {

std::vector<PersonName> sysop_names() {
  std::vector<PersonName> names;
  for (const std::string& node : node_records_here()) {
    NodeConfig config{};
    // An unreadable record is passed over without an error.
    if (!read_node_config(node, config).ok()) continue;
    PersonName name{std::string(strip_trailing_blanks(field_text(config.sysop_first_name))),
                    std::string(strip_trailing_blanks(field_text(config.sysop_last_name)))};
    // One part is enough; a wholly blank name would match callers without a name.
    if (!name.first.empty() || !name.last.empty()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace glean
