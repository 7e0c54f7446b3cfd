#pragma once
// The PC clock ticks 18.2 times a second.
#include <cstdint>

namespace glean {

constexpr int64_t ticks_to_ms(int64_t ticks) { return ticks * 10000 / 182; }

}  // namespace glean
