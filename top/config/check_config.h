#pragma once
// gleantop check-config [FILE]: whether the configuration file is valid, and
// what it sets when it is.
#include <iosfwd>
#include <string>

#include "top/config/glean_config.h"

namespace glean {

// One line per part of the configuration, as a sysop reads it back.
std::string describe_config(const Config& config);

// 0 valid; 1 not valid or not there (named on `err`).
int check_config(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace glean
