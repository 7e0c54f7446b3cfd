#pragma once
// The echo lines of the log processing, shown in the active window (the
// progress window). Drawing every line of a long log into the window would
// cost more than processing it, so lines are gathered and drawn a few dozen
// times a second; of a long run of lines only the last screenful is drawn,
// which leaves the window exactly as drawing every line would have.
#include <cstdint>
#include <string>
#include <string_view>

namespace glean {

class Kit;

class ProgressEcho {
 public:
  explicit ProgressEcho(Kit& kit);

  // One echo line (ends with "\n"), made of pieces.
  void add(std::string_view a, std::string_view b = {}, std::string_view c = {},
           std::string_view d = {});
  // Called now and then by the loop: draws when the last drawing is old enough.
  void tick();
  // Draws every gathered line into the active window now and shows the screen.
  void draw();

 private:
  void trim();

  Kit& kit_;
  std::string pending_;
  int newlines_ = 0;
  int64_t last_draw_ms_ = 0;
};

}  // namespace glean
