#pragma once
// The SysOp names of every node record (GLEANSET.nnn) in the working
// directory: the callers that the leader boards leave out.
#include <string>
#include <vector>

#include "top/sysop_set.h"

namespace glean {

std::vector<PersonName> sysop_names();

// The node ids of the records GLEANSET.nnn in the working directory, sorted.
std::vector<std::string> record_nodes();

}  // namespace glean
