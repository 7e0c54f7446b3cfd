#include "processor/progress_echo.h"

#include <cstring>

#include "common/window/kit.h"

namespace glean {
namespace {

// Every echo line ends with "\n", so drawing always starts at the start of a
// row. Then text holding at least as many line ends as the window has rows
// leaves the window the same whatever came before it: every row then shown
// was written (or blanked by a scroll) by that text, from its first column. A
// window has fewer rows than the screen.
constexpr int kKeepLines = kScreenRows;
constexpr int64_t kDrawIntervalMs = 33;
// Window output codes whose effect outlasts their row.
constexpr char kEsc = 0x1B, kBel = 0x07;

}  // namespace

ProgressEcho::ProgressEcho(Kit& kit) : kit_(kit) {}

void ProgressEcho::add(const EchoFormat& format, std::string_view value,
                       std::string_view value2) {
  bool effects = false;
  for (std::string_view v : {value, value2}) {
    for (char ch : v) {
      newlines_ += ch == '\n';
      effects |= ch == kEsc || ch == kBel;
    }
  }
  const size_t size = format.before.size() + value.size() + format.between.size() +
                      value2.size() + format.after.size();
  if (size_ + size > kCapacity) draw();
  if (size > kCapacity) return;  // cannot happen: values are short fields
  append(format.before);
  append(value);
  append(format.between);
  append(value2);
  append(format.after);
  ++newlines_;
  // A colour switch or a beep (in a caller's name, say) must not be trimmed
  // away: such a line is drawn at once.
  if (effects)
    draw();
  else if (newlines_ >= 2 * kKeepLines)
    trim();
}

// Drops the oldest lines, keeping the last kKeepLines line ends.
void ProgressEcho::trim() {
  const char* p = pending_;
  const char* end = pending_ + size_;
  for (int drop = newlines_ - kKeepLines; drop > 0 && p < end; --drop)
    p = static_cast<const char*>(std::memchr(p, '\n', end - p)) + 1;
  size_ = end - p;
  std::memmove(pending_, p, size_);
  newlines_ = kKeepLines;
}

void ProgressEcho::tick() {
  if (size_ == 0) return;
  if (kit_.display.now_ms() - last_draw_ms_ >= kDrawIntervalMs) draw();
}

void ProgressEcho::draw() {
  if (size_ > 0) {
    kit_.windows.put(std::string_view(pending_, size_));
    size_ = 0;
    newlines_ = 0;
  }
  last_draw_ms_ = kit_.display.now_ms();
  kit_.refresh(true);
}

}  // namespace glean
