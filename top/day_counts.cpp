/*
 * Packs a day's counts into the bytes of one store value and adds two such lists up.
 * encode_day_counts() writes each item as its distance from the one before, so its input must be
 * in count_before() order; merge_day_counts() needs the same order and keeps it, so its result can
 * be encoded directly.
 */
#include "top/day_counts.h"

namespace glean {
namespace {

void put_number(std::string& out, uint64_t value) {
  // Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes the
  // bytes AC 02.
  while (value >= 0x80) {
    out.push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

}  // namespace

std::string encode_day_counts(const std::vector<DayCount>& counts) {
  std::string out;
  out.reserve(counts.size() * 4);
  int64_t item = 0;
  for (const DayCount& c : counts) {
    const bool sums = c.cps_sum != 0 || c.cps_count != 0;
    const uint64_t flags = uint64_t{c.local} | uint64_t{c.sysop} << 1 | uint64_t{sums} << 2;
    // An item 5 after an item 3, local and with sums, gives 2 * 8 + 1 + 4 = 21, a single byte.
    put_number(out, static_cast<uint64_t>(c.item - item) << 3 | flags);
    put_number(out, static_cast<uint64_t>(c.transfers));
    if (sums) {
      put_number(out, static_cast<uint64_t>(c.cps_sum));
      put_number(out, static_cast<uint64_t>(c.cps_count));
    }
    item = c.item;
  }
  return out;
}

std::vector<DayCount> merge_day_counts(const std::vector<DayCount>& a,
                                       const std::vector<DayCount>& b) {
  std::vector<DayCount> out;
  out.reserve(a.size() + b.size());
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && count_before(a[i], b[j]))) {
      out.push_back(a[i++]);
    } else if (i == a.size() || count_before(b[j], a[i])) {
      out.push_back(b[j++]);
    } else {
      // Neither entry comes first, so both have the same item and variant.
      DayCount sum = a[i++];
      const DayCount& more = b[j++];
      sum.transfers += more.transfers;
      sum.cps_sum += more.cps_sum;
      sum.cps_count += more.cps_count;
      out.push_back(sum);
    }
  }
  return out;
}

std::vector<DayCount> day_counts_of(std::string_view value) {
  std::vector<DayCount> counts;
  if (!decode_day_counts(value, [&counts](const DayCount& c) { counts.push_back(c); }))
    counts.clear();
  return counts;
}

}  // namespace glean
