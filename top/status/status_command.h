#pragma once
// gleantop status [--max-age HOURS] [--format text|json]: what happened last,
// for a sysop or a monitoring check (exit status 1 when a node is not well).
#include <iosfwd>
#include <optional>

#include "top/board_output.h"

namespace glean {

struct StatusOptions {
  std::optional<double> max_age_hours;
  OutputFormat format = OutputFormat::text;
};

// 0 every node well; 1 a node's last import failed, is missing or is older
// than the age, or the store or configuration cannot be read.
int status_command(const StatusOptions& options, std::ostream& out, std::ostream& err);

}  // namespace glean
