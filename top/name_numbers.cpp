#include "top/name_numbers.h"

#include <functional>

namespace glean {

uint32_t NameNumbers::number(std::string_view name) {
  const size_t hash = std::hash<std::string_view>{}(name);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t slot = slots_[i];
    if (slot == 0) break;
    if (hashes_[slot - 1] == hash && names_[slot - 1] == name) return slot - 1;
  }
  if (2 * (names_.size() + 1) > slots_.size()) grow();
  names_.emplace_back(name);
  hashes_.push_back(hash);
  const uint32_t number = static_cast<uint32_t>(names_.size() - 1);
  for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1))
    if (slots_[i] == 0) {
      slots_[i] = number + 1;
      return number;
    }
}

void NameNumbers::grow() {
  slots_.assign(slots_.size() * 2, 0);
  const size_t mask = slots_.size() - 1;
  for (uint32_t n = 0; n < names_.size(); ++n)
    for (size_t i = hashes_[n] & mask;; i = (i + 1) & mask)
      if (slots_[i] == 0) {
        slots_[i] = n + 1;
        break;
      }
}

}  // namespace glean
