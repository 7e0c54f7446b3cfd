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

// Whether the text holds a byte below 0x20, eight bytes at a time: names and
// file names almost never do, and only then are they looked at closely.
bool has_low_byte(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const char* p = text.data();
  size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    if ((x - kOnes * 0x20) & ~x & kHighs) return true;
  }
  for (; n > 0; ++p, --n)
    if (static_cast<unsigned char>(*p) < 0x20) return true;
  return false;
}

bool has_effects(std::string_view text) {
  if (!has_low_byte(text)) return false;
  for (char ch : text)
    if (ch == kEsc || ch == kBel || ch == '\n') return true;
  return false;
}

}  // namespace

static_assert(ProgressEcho::kKeepLines >= kScreenRows);

ProgressEcho::ProgressEcho(Kit& kit) : kit_(kit) {}

void ProgressEcho::add(const EchoFormat& format, std::string_view value,
                       std::string_view value2) {
  const bool effects = has_effects(value) || has_effects(value2);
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
