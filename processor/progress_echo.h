#pragma once
// The echo lines of the log processing, shown in the active window (the
// progress window). Drawing every line of a long log into the window would
// cost more than processing it, so lines are gathered and drawn a few dozen
// times a second; of a long run of lines only the last screenful is drawn,
// which leaves the window exactly as drawing every line would have.
//
// The values come from the log and are drawn as text: a byte such as BEL, ESC
// or LF in a caller's name shows as its character and never acts as one of
// the window's output codes. Only the echo's own format texts do ("\t", "\n").
#include <cstdint>
#include <string_view>

#include "processor/echo_format.h"
#include "processor/small_copy.h"

namespace glean {

class Kit;

class ProgressEcho {
 public:
  explicit ProgressEcho(Kit& kit);

  // One echo line with its values (text from the log).
  void add(const EchoFormat& format, std::string_view value, std::string_view value2 = {});
  // Called now and then by the loop: draws when the last drawing is old enough.
  void tick();
  // Draws every gathered line into the active window now and shows the screen.
  void draw();

  static constexpr size_t kKeepLines = 25;  // at least the screen's rows

 private:
  // A gathered line in pending_: format text up to value_from[0], the first
  // value up to value_to[0], format text, the second value, format text up to
  // end.
  struct Line {
    uint16_t value_from[2], value_to[2], end;
  };

  void trim();
  void append(std::string_view text) {
    copy_small(pending_ + size_, text.data(), text.size());
    size_ += text.size();
  }

  static constexpr size_t kCapacity = 8192;
  static constexpr size_t kMaxLines = 2 * kKeepLines;
  static_assert(kCapacity <= UINT16_MAX);  // offsets in Line

  Kit& kit_;
  char pending_[kCapacity];
  size_t size_ = 0;
  Line lines_[kMaxLines];
  size_t line_count_ = 0;
  int64_t last_draw_ms_ = INT64_MIN / 2;  // the first lines show at once
};

}  // namespace glean
