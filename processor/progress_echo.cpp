#include "processor/progress_echo.h"

#include "common/log_rules/small_copy.h"
#include "common/window/kit.h"

namespace glean {
namespace {

// Every echo line ends with the "\n" of its format and its values act as no
// output code, so drawing always starts at the start of a row in the same
// colour. Then lines holding at least as many line ends as the window has
// rows leave the window the same whatever came before them: every row then
// shown was written (or blanked by a scroll) by those lines, from its first
// column. A window has fewer rows than the screen (kKeepLines).
constexpr int64_t kDrawIntervalMs = 33;

}  // namespace

static_assert(ProgressEcho::kKeepLines >= kScreenRows);

ProgressEcho::ProgressEcho(Kit& kit) : kit_(kit) {}

void ProgressEcho::add(const EchoFormat& format, std::string_view value, std::string_view value2) {
  if (value.size() > kValueRoom || value2.size() > kValueRoom) {
    // Not a field of a record: drawn at once, after the lines before it.
    draw();
    draw_line(format, value, value2);
    return;
  }
  Line& line = next_line(format);
  copy_small(line.values[0], value.data(), value.size());
  copy_small(line.values[1], value2.data(), value2.size());
  line.sizes[0] = static_cast<uint8_t>(value.size());
  line.sizes[1] = static_cast<uint8_t>(value2.size());
}

void ProgressEcho::tick() {
  if (count_ == 0) return;
  if (kit_.display.now_ms() - last_draw_ms_ >= kDrawIntervalMs) draw();
}

void ProgressEcho::draw_line(const EchoFormat& format, std::string_view value,
                             std::string_view value2) {
  WindowStack& windows = kit_.windows;
  windows.put(format.before);
  windows.put_text(value);
  windows.put(format.between);
  windows.put_text(value2);
  windows.put(format.after);
}

void ProgressEcho::draw() {
  for (size_t i = 0; i < count_; ++i) {
    const Line& line = lines_[(first_ + i) % kKeepLines];
    draw_line(line.format, std::string_view(line.values[0], line.sizes[0]),
              std::string_view(line.values[1], line.sizes[1]));
  }
  first_ = 0;
  count_ = 0;
  last_draw_ms_ = kit_.display.now_ms();
  kit_.refresh(true);
}

}  // namespace glean
