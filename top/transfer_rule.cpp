/*
 * Turns a rule into a test on a direction letter and into the matching SQL condition, which must
 * select the same transfers, and an item into its column.
 */
#include "top/transfer_rule.h"

namespace glean {

bool counts(const TransferRule& rule, std::string_view direction) {
  switch (rule.direction) {
    case Direction::downloads: return direction == "D";
    case Direction::uploads: return direction == "U";
    case Direction::any: break;
  }
  return true;
}

std::string rule_condition(const TransferRule& rule, std::string_view rows) {
  switch (rule.direction) {
    case Direction::downloads: return std::string(rows) + ".direction = 'D'";
    case Direction::uploads: return std::string(rows) + ".direction = 'U'";
    case Direction::any: break;
  }
  // Always true in SQL, so a caller can join it with AND unconditionally.
  return "1";
}

const char* item_column(TallyItem item) {
  switch (item) {
    case TallyItem::caller: return "caller_id";
    case TallyItem::file: return "file_id";
    case TallyItem::protocol: return "protocol_id";
    case TallyItem::node: break;
  }
  return nullptr;
}

}  // namespace glean
