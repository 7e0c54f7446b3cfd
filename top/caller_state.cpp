/*
 * Packs a CallerState into a byte string and unpacks it again. The layout is a format byte, the
 * signed-on flag, two dates, eleven fields each led by a length byte, and in format 2 the call
 * part. Numbers are copied in the machine's own byte order. Reading checks the length before each
 * step and accepts only input used up to its last byte.
 */
#include "top/caller_state.h"

#include <cstdint>
#include <cstring>

namespace glean {
namespace {

// Format 1 had no calls; format 2 adds the open call and the last call's
// day and time at the end.
constexpr char kFormat = 2;
constexpr char kFormatWithoutCalls = 1;
// Day 0 is 1970-01-01 and negative numbers are earlier days, so neither could mark a missing date.
constexpr int32_t kNoDate = INT32_MIN;

// The eleven fields in a fixed order.
template <class Record, class F>
void each_field(Record& r, F&& f) {
  // Writing and reading both walk the fields through here. No names are stored, so another order
  // would put stored values into the wrong fields.
  f(r.first_name), f(r.last_name), f(r.file_name), f(r.signon_tail), f(r.mnp), f(r.emulation),
      f(r.direction), f(r.cps), f(r.protocol), f(r.connect_speed), f(r.security);
}

void put_date(std::string& out, std::optional<Day> day) {
  const int32_t value = day ? *day : kNoDate;
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
void put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
bool take(std::string_view& in, T& value) {
  if (in.size() < sizeof value) return false;
  std::memcpy(&value, in.data(), sizeof value);
  in.remove_prefix(sizeof value);
  return true;
}

bool take_date(std::string_view& in, std::optional<Day>& day) {
  int32_t value;
  if (!take(in, value)) return false;
  day = value == kNoDate ? std::nullopt : std::optional<Day>(value);
  return true;
}

void put_calls(std::string& out, const CallerState& s) {
  out += s.open_call ? '\1' : '\0';
  // Written as 0 when no call is open, so this part has a fixed 17 bytes: 1 + 8 + 4 + 4.
  put(out, s.open_call.value_or(0));
  put(out, s.last_call_day), put(out, s.last_call_time);
}

bool take_calls(std::string_view& in, CallerState& s) {
  if (in.empty()) return false;
  const bool open = in[0] != 0;
  in.remove_prefix(1);
  int64_t id;
  if (!take(in, id) || !take(in, s.last_call_day) || !take(in, s.last_call_time)) return false;
  if (open) s.open_call = id;
  return true;
}

}  // namespace

std::string encode_state(const CallerState& s) {
  std::string out(1, kFormat);
  out += s.signed_on ? '\1' : '\0';
  put_date(out, s.caller_date);
  put_date(out, s.last_date);
  each_field(s.record, [&out](const auto& field) {
    // One byte holds the length, so a field may have at most 255 bytes.
    out += static_cast<char>(field.size());
    out += field.view();
  });
  put_calls(out, s);
  return out;
}

bool decode_state(std::string_view in, CallerState& state) {
  CallerState s;
  if (in.size() < 2 || (in[0] != kFormat && in[0] != kFormatWithoutCalls)) return false;
  const bool with_calls = in[0] == kFormat;
  s.signed_on = in[1] != 0;
  in.remove_prefix(2);
  if (!take_date(in, s.caller_date) || !take_date(in, s.last_date)) return false;
  bool ok = true;
  each_field(s.record, [&](auto& field) {
    // Read as unsigned, or lengths above 127 would turn negative.
    const size_t n = in.empty() ? 0 : static_cast<unsigned char>(in[0]);
    if (!ok || in.empty() || in.size() < 1 + n) {
      // The walk cannot be left early; once `ok` is false the remaining fields are skipped.
      ok = false;
      return;
    }
    field.set(in.substr(1, n));
    in.remove_prefix(1 + n);
  });
  // Format 1 has to end after the fields, and its call values keep their defaults. Bytes left over
  // make either format fail.
  if (!ok || (with_calls && !take_calls(in, s)) || !in.empty()) return false;
  state = s;
  return true;
}

}  // namespace glean
