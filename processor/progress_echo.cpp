#include "processor/progress_echo.h"

#include <cstring>

#include "common/window/kit.h"

namespace glean {
namespace {

// Every echo line ends with "\n", so drawing always starts at the start of a
// row. Then text holding at least as many line ends as the window has rows
// leaves the window the same whatever came before it: every row then shown
// was written (or blanked by a scroll) by that text, from its first column. A
// window has fewer rows than the screen (kKeepLines).
constexpr int64_t kDrawIntervalMs = 33;
// Window output codes whose effect outlasts their row.
constexpr char kEsc = 0x1B, kBel = 0x07;

}  // namespace

static_assert(ProgressEcho::kKeepLines >= kScreenRows);

ProgressEcho::ProgressEcho(Kit& kit) : kit_(kit) {}

void ProgressEcho::add(const EchoFormat& format, std::string_view value,
                       std::string_view value2) {
  bool effects = false;
  for (std::string_view v : {value, value2})
    for (char ch : v) effects |= ch == kEsc || ch == kBel || ch == '\n';
  const size_t size = format.before.size() + value.size() + format.between.size() +
                      value2.size() + format.after.size();
  if (size_ + size > kCapacity) draw();
  if (size > kCapacity) return;  // cannot happen: values are short fields
  append(format.before);
  append(value);
  append(format.between);
  append(value2);
  append(format.after);
  line_ends_[lines_++] = size_;
  // A colour switch or a beep (in a caller's name, say) must not be trimmed
  // away, nor a line end inside a value miscounted: such a line is drawn at
  // once.
  if (effects)
    draw();
  else if (lines_ == kMaxLines)
    trim();
}

// Drops the oldest lines, keeping the last kKeepLines.
void ProgressEcho::trim() {
  const size_t cut = line_ends_[lines_ - kKeepLines - 1];
  size_ -= cut;
  std::memmove(pending_, pending_ + cut, size_);
  for (size_t i = 0; i < kKeepLines; ++i) line_ends_[i] = line_ends_[lines_ - kKeepLines + i] - cut;
  lines_ = kKeepLines;
}

void ProgressEcho::tick() {
  if (size_ == 0) return;
  if (kit_.display.now_ms() - last_draw_ms_ >= kDrawIntervalMs) draw();
}

void ProgressEcho::draw() {
  if (size_ > 0) {
    kit_.windows.put(std::string_view(pending_, size_));
    size_ = 0;
    lines_ = 0;
  }
  last_draw_ms_ = kit_.display.now_ms();
  kit_.refresh(true);
}

}  // namespace glean
