#pragma once
// gleantop hide, unhide, merge, unmerge and names: the names the lists hide
// or merge (name_rules.h), changed in the store or listed.
#include <ostream>

#include "top/options.h"

namespace glean {

int names_command(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace glean
