#pragma once
// What the watch follows: for each node of the configuration (or every
// GLEANSET.nnn of the working directory) the host path of its activity log,
// found from the record as gleanrol finds it. A node whose record cannot be
// read or whose drive is not mapped is kept with its problem: the watch says
// it and tries again when the records change.
#include <string>
#include <string_view>
#include <vector>

#include "top/config/glean_config.h"

namespace glean {

struct WatchTarget {
  std::string node;
  std::string log_path;  // the host path; empty when there is a problem
  std::string problem;   // "GLEANSET.002: cannot read the node record: ..."
};

std::vector<WatchTarget> watch_targets(const Config& config);

// The directory and the name of a host path ("." for a bare name).
std::string directory_of(std::string_view path);
std::string base_name_of(std::string_view path);

}  // namespace glean
