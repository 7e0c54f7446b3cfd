#pragma once
// Numbers the names of one import run (callers, files, protocols) in the
// order the log pass meets them, so the transfers and their tallies carry
// small numbers instead of text and the store looks each name up once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glean {

class NameNumbers {
 public:
  // The number of `name`: 0 for the first name met, 1 for the next new one...
  uint32_t number(std::string_view name);
  size_t size() const { return names_.size(); }

 private:
  // An open-addressing table of name numbers + 1 (0: a free slot), each
  // with the upper half of its name's hash: a run meets a few thousand (a
  // long-lived log tens of thousands) names a hundred thousand times.
  std::vector<uint64_t> slots_ = std::vector<uint64_t>(1024);
  std::vector<std::string> names_;
  std::vector<size_t> hashes_;
  void place(size_t hash, uint32_t number);
  void grow();
};

}  // namespace glean
