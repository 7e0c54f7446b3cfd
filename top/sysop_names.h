#pragma once
// The SysOp names of every node record (GLEANSET.nnn) in the working
// directory: the callers that the leader boards leave out.
#include <vector>

#include "top/sysop_set.h"

namespace glean {

std::vector<PersonName> sysop_names();

}  // namespace glean
