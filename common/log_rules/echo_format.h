#pragma once
// The shape of an echo line of the log processing. The log rules name the
// echo of each line kind; drawing it is the processor's business.
#include <string_view>

namespace glean {

// An echo line: `before`, a value, `between`, a second value, `after`. The
// fixed texts hold no window codes; `after` ends with the line's "\n".
struct EchoFormat {
  std::string_view before, between, after;
};

}  // namespace glean
