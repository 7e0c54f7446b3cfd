#pragma once
// The tests' repeatable pseudo-random numbers (xorshift64): a seed gives the
// same sequence on every machine and in every run, so a failing case can be
// found again from its round.
#include <cstdint>

namespace glean {

class XorShift {
 public:
  explicit XorShift(uint64_t seed) : state_(seed) {}
  uint64_t operator()() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }

 private:
  uint64_t state_;
};

}  // namespace glean
