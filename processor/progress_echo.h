#pragma once
// The echo lines of the log processing, shown in the active window (the
// progress window). Drawing every line of a long log into the window would
// cost more than processing it, so lines are gathered and drawn a few dozen
// times a second; of a long run of lines only the last screenful is kept and
// drawn, which leaves the window exactly as drawing every line would have.
//
// The values come from the log and are drawn as text: a byte such as BEL, ESC
// or LF in a caller's name shows as its character and never acts as one of
// the window's output codes. Only the echo's own format texts do ("\t", "\n").
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/log_rules/echo_format.h"
#include "common/log_rules/transfer_record.h"

namespace glean {

class Kit;

class ProgressEcho {
 public:
  explicit ProgressEcho(Kit& kit);

  // One echo line with its values (text from the log).
  void add(const EchoFormat& format, std::string_view value, std::string_view value2 = {});
  // The same for values held in record fields, the hot path's: each slot is
  // copied whole, a fixed-size move.
  template <size_t N>
  void add(const EchoFormat& format, const FieldText<N>& value) {
    Line& line = next_line(format);
    put(line.values[0], line.sizes[0], value);
    line.sizes[1] = 0;
  }
  template <size_t N, size_t M>
  void add(const EchoFormat& format, const FieldText<N>& value, const FieldText<M>& value2) {
    Line& line = next_line(format);
    put(line.values[0], line.sizes[0], value);
    put(line.values[1], line.sizes[1], value2);
  }
  // Called now and then by the loop: draws when the last drawing is old enough.
  void tick();
  // Draws every gathered line into the active window now and shows the screen.
  void draw();

  static constexpr size_t kKeepLines = 25;  // at least the screen's rows
  // Room for a value in a gathered line: every field of a record fits.
  static constexpr size_t kValueRoom = 32;

 private:
  // A gathered line: its format and its two values.
  struct Line {
    EchoFormat format;
    char values[2][kValueRoom];
    uint8_t sizes[2];
  };

  void draw_line(const EchoFormat& format, std::string_view value, std::string_view value2);
  // The slot for a new line (the oldest is dropped when all are taken).
  Line& next_line(const EchoFormat& format) {
    size_t at = first_ + count_;
    if (at >= kKeepLines) at -= kKeepLines;
    if (count_ < kKeepLines)
      ++count_;
    else if (++first_ == kKeepLines)
      first_ = 0;
    lines_[at].format = format;
    return lines_[at];
  }
  template <size_t N>
  static void put(char* to, uint8_t& size, const FieldText<N>& value) {
    static_assert(FieldText<N>::kMax <= kValueRoom);
    std::memcpy(to, value.data(), FieldText<N>::kMax);
    size = static_cast<uint8_t>(value.size());
  }

  Kit& kit_;
  Line lines_[kKeepLines];  // a ring: the oldest line is overwritten
  size_t first_ = 0;        // the oldest gathered line
  size_t count_ = 0;
  int64_t last_draw_ms_ = INT64_MIN / 2;  // the first lines show at once
};

}  // namespace glean
