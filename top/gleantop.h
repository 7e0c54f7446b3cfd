#pragma once
// gleantop as a whole: the command line in, the exit status out. main()
// hands it the arguments and the two output streams; tests call it the same
// way in a temporary working directory.
#include <iosfwd>
#include <string>
#include <vector>

namespace glean {

// 0 done, 1 a failure (each named on `err`), 2 a wrong command line.
int run_gleantop(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace glean
