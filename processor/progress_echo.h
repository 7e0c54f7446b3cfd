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
#include <string_view>

#include "processor/echo_format.h"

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

  Kit& kit_;
  Line lines_[kKeepLines];  // a ring: the oldest line is overwritten
  size_t first_ = 0;        // the oldest gathered line
  size_t count_ = 0;
  int64_t last_draw_ms_ = INT64_MIN / 2;  // the first lines show at once
};

}  // namespace glean
