/*
 * Packs a CallerState into a byte string and back: a format byte, the sign-on flag, two dates of
 * four bytes each, then the record's fields, each behind a length byte. Both directions walk the
 * fields through each_field, so they agree on the order.
 */
#include "top/caller_state.h"

#include <cstdint>
#include <cstring>

namespace glean {
namespace {

constexpr char kFormat = 1;
constexpr int32_t kNoDate = INT32_MIN;

// The eleven fields in a fixed order.
template <class Record, class F>
void each_field(Record& r, F&& f) {
  // This order is the stored layout; changing it without a new kFormat would make old states
  // decode into the wrong fields.
  f(r.first_name), f(r.last_name), f(r.file_name), f(r.signon_tail), f(r.mnp), f(r.emulation),
      f(r.direction), f(r.cps), f(r.protocol), f(r.connect_speed), f(r.security);
}

void put_date(std::string& out, std::optional<Day> day) {
  const int32_t value = day ? *day : kNoDate;
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

bool take_date(std::string_view& in, std::optional<Day>& day) {
  int32_t value;
  if (in.size() < sizeof value) return false;
  std::memcpy(&value, in.data(), sizeof value);
  in.remove_prefix(sizeof value);
  day = value == kNoDate ? std::nullopt : std::optional<Day>(value);
  return true;
}

}  // namespace

std::string encode_state(const CallerState& s) {
  std::string out(1, kFormat);
  out += s.signed_on ? '\1' : '\0';
  put_date(out, s.caller_date);
  put_date(out, s.last_date);
  each_field(s.record, [&out](const auto& field) {
    out += static_cast<char>(field.size());
    out += field.view();
  });
  return out;
}

bool decode_state(std::string_view in, CallerState& state) {
  CallerState s;
  if (in.size() < 2 || in[0] != kFormat) return false;
  s.signed_on = in[1] != 0;
  in.remove_prefix(2);
  if (!take_date(in, s.caller_date) || !take_date(in, s.last_date)) return false;
  bool ok = true;
  each_field(s.record, [&](auto& field) {
    // The walk cannot stop early, so after the first short field ok turns the remaining calls into
    // no-ops.
    const size_t n = in.empty() ? 0 : static_cast<unsigned char>(in[0]);
    if (!ok || in.empty() || in.size() < 1 + n) {
      ok = false;
      return;
    }
    field.set(in.substr(1, n));
    in.remove_prefix(1 + n);
  });
  // Bytes left over mean a different layout, so they are refused as well.
  if (!ok || !in.empty()) return false;
  state = s;
  return true;
}

}  // namespace glean
