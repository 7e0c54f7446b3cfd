#include "processor/progress_echo.h"

#include <cstring>

#include "common/window/kit.h"

namespace glean {
namespace {

// Every echo line ends with the "\n" of its format and its values act as no
// output code, so drawing always starts at the start of a row in the same
// colour. Then text holding at least as many line ends as the window has rows
// leaves the window the same whatever came before it: every row then shown
// was written (or blanked by a scroll) by that text, from its first column. A
// window has fewer rows than the screen (kKeepLines).
constexpr int64_t kDrawIntervalMs = 33;

}  // namespace

static_assert(ProgressEcho::kKeepLines >= kScreenRows);


ProgressEcho::ProgressEcho(Kit& kit) : kit_(kit) {}

void ProgressEcho::add(const EchoFormat& format, std::string_view value,
                       std::string_view value2) {
  const size_t size = format.before.size() + value.size() + format.between.size() +
                      value2.size() + format.after.size();
  if (size_ + size > kCapacity) draw();
  if (size > kCapacity) return;  // cannot happen: values are short fields
  Line& line = lines_[line_count_++];
  append(format.before);
  line.value_from[0] = static_cast<uint16_t>(size_);
  append(value);
  line.value_to[0] = static_cast<uint16_t>(size_);
  append(format.between);
  line.value_from[1] = static_cast<uint16_t>(size_);
  append(value2);
  line.value_to[1] = static_cast<uint16_t>(size_);
  append(format.after);
  line.end = static_cast<uint16_t>(size_);
  if (line_count_ == kMaxLines) trim();
}

// Drops the oldest lines, keeping the last kKeepLines.
void ProgressEcho::trim() {
  const uint16_t cut = lines_[line_count_ - kKeepLines - 1].end;
  size_ -= cut;
  std::memmove(pending_, pending_ + cut, size_);
  for (size_t i = 0; i < kKeepLines; ++i) {
    Line line = lines_[line_count_ - kKeepLines + i];
    for (int v = 0; v < 2; ++v) {
      line.value_from[v] -= cut;
      line.value_to[v] -= cut;
    }
    line.end -= cut;
    lines_[i] = line;
  }
  line_count_ = kKeepLines;
}

void ProgressEcho::tick() {
  if (size_ == 0) return;
  if (kit_.display.now_ms() - last_draw_ms_ >= kDrawIntervalMs) draw();
}

void ProgressEcho::draw() {
  WindowStack& windows = kit_.windows;
  size_t at = 0;
  for (size_t i = 0; i < line_count_; ++i) {
    const Line& line = lines_[i];
    for (int v = 0; v < 2; ++v) {
      windows.put(std::string_view(pending_ + at, line.value_from[v] - at));
      windows.put_text(std::string_view(pending_ + line.value_from[v],
                                        line.value_to[v] - line.value_from[v]));
      at = line.value_to[v];
    }
    windows.put(std::string_view(pending_ + at, line.end - at));
    at = line.end;
  }
  size_ = 0;
  line_count_ = 0;
  last_draw_ms_ = kit_.display.now_ms();
  kit_.refresh(true);
}

}  // namespace glean
