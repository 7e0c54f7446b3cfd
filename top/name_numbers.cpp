#include "top/name_numbers.h"

#include <cstring>

namespace glean {
namespace {

// A few multiplications a name of up to a few words (a std::hash costs more
// than the lookup around it).
size_t name_hash(std::string_view name) {
  uint64_t h = name.size() * 0x9E3779B97F4A7C15ull;
  size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, name.data() + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t rest = 0;
  // The last 0 to 7 bytes, padded with zeros.
  std::memcpy(&rest, name.data() + i, name.size() - i);
  h = (h ^ rest) * 0xC4CEB9FE1A85EC53ull;
  return static_cast<size_t>(h ^ (h >> 29));
}

}  // namespace

uint32_t NameNumbers::number(std::string_view name) {
  const size_t hash = name_hash(name);
  const uint64_t tag = uint64_t{hash} >> 32 << 32;
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint64_t slot = slots_[i];
    if (slot == 0) break;
    // The hash's upper half in the slot: another name is told without a
    // look at the names.
    const uint32_t n = static_cast<uint32_t>(slot) - 1;
    if ((slot & ~uint64_t{0xFFFFFFFF}) == tag && names_[n] == name) return n;
  }
  if (2 * (names_.size() + 1) > slots_.size()) grow();
  names_.emplace_back(name);
  hashes_.push_back(hash);
  const uint32_t number = static_cast<uint32_t>(names_.size() - 1);
  place(hash, number);
  return number;
}

void NameNumbers::place(size_t hash, uint32_t number) {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask)
    if (slots_[i] == 0) {
      slots_[i] = (uint64_t{hash} >> 32 << 32) | (number + 1);
      return;
    }
}

void NameNumbers::grow() {
  slots_.assign(slots_.size() * 2, 0);
  for (uint32_t n = 0; n < names_.size(); ++n) place(hashes_[n], n);
}

}  // namespace glean
