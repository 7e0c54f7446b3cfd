#pragma once
// A tally's counts of one list, day and node, as one value of the store
// (table day_tallies): the items in ascending order, each with its local
// and SysOp variants, in a few bytes each. A day of a busy board holds
// thousands of items; one row of them is written and read as one, where a
// row per item made an import write as many rows as transfers and a list
// over a month read millions of them.
//
// The bytes, entry after entry: the item as its difference from the one
// before (from 0) and a byte of flags, as one unsigned LEB128 number
// (difference * 8 + flags); then the transfers, and where flag 4 says so
// cps_sum and cps_count, each an unsigned LEB128 number of its 64 bits.
// Flags: 1 local, 2 SysOp, 4 sums follow.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glean {

struct DayCount {
  int64_t item = 0;
  bool local = false, sysop = false;
  int64_t transfers = 0, cps_sum = 0, cps_count = 0;
};

// Whether `a` comes before `b` in a value: by item, then local, then SysOp.
inline bool count_before(const DayCount& a, const DayCount& b) {
  if (a.item != b.item) return a.item < b.item;
  if (a.local != b.local) return !a.local;
  return !a.sysop && b.sysop;
}

// The value of `counts`, which are in count_before() order, each key once,
// items at least 0.
std::string encode_day_counts(const std::vector<DayCount>& counts);

// Calls `each(const DayCount&)` for every entry of `value`; false (after
// the entries before it) when the value is cut short or damaged.
template <class Each>
bool decode_day_counts(std::string_view value, Each&& each);

// `a` and `b` (each in order) as one list in order, the counts of a key
// in both added up.
std::vector<DayCount> merge_day_counts(const std::vector<DayCount>& a,
                                       const std::vector<DayCount>& b);

// Every entry of `value`; none when it is damaged.
std::vector<DayCount> day_counts_of(std::string_view value);

namespace day_counts_detail {

// An unsigned LEB128 number at `p` (before `end`); false when it is cut short.
inline bool read_number(const unsigned char*& p, const unsigned char* end, uint64_t& out) {
  uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (p == end) return false;
    const unsigned char byte = *p++;
    value |= uint64_t{byte & 0x7Fu} << shift;
    if (!(byte & 0x80)) {
      out = value;
      return true;
    }
  }
  return false;
}

}  // namespace day_counts_detail

template <class Each>
bool decode_day_counts(std::string_view value, Each&& each) {
  using day_counts_detail::read_number;
  const auto* p = reinterpret_cast<const unsigned char*>(value.data());
  const unsigned char* end = p + value.size();
  DayCount c;
  uint64_t head = 0, n = 0;
  while (p != end) {
    if (!read_number(p, end, head) || !read_number(p, end, n)) return false;
    c.item += static_cast<int64_t>(head >> 3);
    c.local = head & 1;
    c.sysop = head & 2;
    c.transfers = static_cast<int64_t>(n);
    c.cps_sum = c.cps_count = 0;
    if (head & 4) {
      uint64_t sum = 0, count = 0;
      if (!read_number(p, end, sum) || !read_number(p, end, count)) return false;
      c.cps_sum = static_cast<int64_t>(sum);
      c.cps_count = static_cast<int64_t>(count);
    }
    each(c);
  }
  return true;
}

}  // namespace glean
