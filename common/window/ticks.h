#pragma once
// The PC clock ticks 18.2 times a second.
#include <cstdint>

namespace glean {

constexpr int64_t ticks_to_ms(int64_t ticks) { return ticks * 10000 / 182; }

// The pause both programs give a message that also waits for a key: 51 ticks,
// about 2.8 seconds.
constexpr int kPauseTicks = 51;

}  // namespace glean
