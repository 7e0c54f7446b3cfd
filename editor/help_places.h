#pragma once
// Where an installed gleanset finds its help file when the working directory
// has none: share/glean-roll beside the installed program's bin/, then the
// data directory the build was configured to install into.
#include <string>
#include <vector>

namespace glean {

std::vector<std::string> installed_help_dirs();

}  // namespace glean
