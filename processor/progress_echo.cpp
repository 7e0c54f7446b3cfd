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

ProgressEcho::ProgressEcho(Kit& kit) : kit_(kit) { pending_.reserve(4096); }

void ProgressEcho::add(std::string_view a, std::string_view b, std::string_view c,
                       std::string_view d) {
  bool effects = false;
  for (std::string_view piece : {a, b, c, d}) {
    pending_.append(piece);
    for (char ch : piece) {
      newlines_ += ch == '\n';
      effects |= ch == kEsc || ch == kBel;
    }
  }
  // A colour switch or a beep (from a caller's name, say) must not be trimmed
  // away: such a line is drawn at once.
  if (effects)
    draw();
  else if (newlines_ >= 2 * kKeepLines)
    trim();
}

// Drops the oldest lines, keeping the last kKeepLines line ends.
void ProgressEcho::trim() {
  const char* p = pending_.data();
  const char* end = p + pending_.size();
  for (int drop = newlines_ - kKeepLines; drop > 0 && p < end; --drop)
    p = static_cast<const char*>(std::memchr(p, '\n', end - p)) + 1;
  pending_.erase(0, p - pending_.data());
  newlines_ = kKeepLines;
}

void ProgressEcho::tick() {
  if (pending_.empty()) return;
  if (kit_.display.now_ms() - last_draw_ms_ >= kDrawIntervalMs) draw();
}

void ProgressEcho::draw() {
  if (!pending_.empty()) {
    kit_.windows.put(pending_);
    pending_.clear();
    newlines_ = 0;
  }
  last_draw_ms_ = kit_.display.now_ms();
  kit_.refresh(true);
}

}  // namespace glean
