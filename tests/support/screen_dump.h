#pragma once
// A screen as text, for golden screen tests: one line a row, the row's 80
// characters between bars (CP437 shown as UTF-8, so boxes and shades read as
// they look), then its attributes in runs ("3Fx78 08x2": 78 cells of 0x3F,
// then 2 of 0x08). A test compares the dump whole, so a failure shows the
// whole screen, the wrong cell among the right ones.
#include <string>
#include <string_view>

#include "common/screen/screen.h"

namespace glean {

std::string screen_dump(const Screen& screen, int row0 = 0, int row1 = kScreenRows - 1);

// A golden dump written as a raw string that starts on the line after its
// opening quote: that first line break is not part of it.
inline std::string golden_dump(std::string_view text) {
  if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  return std::string(text);
}

}  // namespace glean
