#include "common/window/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "common/screen/screen.h"
#include "common/window/tty.h"

namespace glean {
namespace {

// Kept console text beyond this is dropped (a run that fails every append of
// a huge log would otherwise hold its messages in memory without bound).
constexpr size_t kKeptLimit = 1 << 20;

// DOS wrote console lines onto the whole screen at its cursor: the wrap at
// once, TAB in blanks, every character keeping its cell's colour.
constexpr TtyRect kWholeScreen{0, 0, kScreenRows, kScreenCols};
constexpr TtyRules kConsoleRules{.pending_wrap = false,
                                 .tab_writes_blanks = true,
                                 .escapes = false,
                                 .writes_attr = false,
                                 .mono = false,
                                 .scroll_attr = 0x07};

}  // namespace

void Console::out(std::string_view text) { write(Stream::out, text); }
void Console::err(std::string_view text) { write(Stream::err, text); }

void Console::out_verbatim(std::string_view text) { emit(Stream::out, text); }

void Console::printf(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buffer) {
    out(std::string_view(buffer, n));
    return;
  }
  std::string big(n + 1, '\0');
  va_start(args, format);
  vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.pop_back();
  out(big);
}

void Console::attach(Screen* screen) { screen_ = screen; }

// Made safe in pieces through a fixed buffer, so that a message still goes
// out when memory has run out.
void Console::write(Stream stream, std::string_view text) {
  constexpr size_t kLongestCharacter = 4;
  char piece[256];
  size_t used = 0;
  while (!text.empty()) {
    if (used + kLongestCharacter > sizeof piece) {
      emit(stream, std::string_view(piece, used));
      used = 0;
    }
    const size_t n = safe_character(text, encoding_);
    if (n == 0) {
      piece[used++] = kStandIn;
      text.remove_prefix(1);
    } else {
      std::memcpy(piece + used, text.data(), n);
      used += n;
      text.remove_prefix(n);
    }
  }
  if (used) emit(stream, std::string_view(piece, used));
}

void Console::emit(Stream stream, std::string_view text) {
  if (!screen_) {
    FILE* f = stream == Stream::out ? out_ : err_;
    fwrite(text.data(), 1, text.size(), f);
    fflush(f);
    return;
  }
  draw(text);
  keep(stream, text);
}

void Console::keep(Stream stream, std::string_view text) {
  if (kept_bytes_ + text.size() > kKeptLimit) {
    kept_truncated_ = true;
    return;
  }
  try {
    if (!kept_.empty() && kept_.back().stream == stream)
      kept_.back().text.append(text);
    else
      kept_.push_back({stream, std::string(text)});
    kept_bytes_ += text.size();
  } catch (const std::bad_alloc&) {
    const size_t n = std::min(text.size(), sizeof spare_ - spare_used_);
    std::memcpy(spare_ + spare_used_, text.data(), n);
    spare_used_ += n;
  }
}

void Console::draw(std::string_view text) {
  Screen& s = *screen_;
  TtyPen pen{s.cursor.row, s.cursor.col};
  tty_write(s, kWholeScreen, kConsoleRules, pen, text);
  s.cursor.row = pen.row;
  s.cursor.col = pen.col;
}

void Console::finish(int exit_code) {
  Screen* screen = screen_;
  screen_ = nullptr;
  if (!screen) return;
  if (exit_code != 0) {
    for (const Kept& k : kept_) emit(k.stream, k.text);
    if (spare_used_) emit(Stream::err, std::string_view(spare_, spare_used_));
    if (kept_truncated_) write(Stream::err, "(further console output was dropped)\n");
  }
  kept_.clear();
  kept_bytes_ = 0;
  spare_used_ = 0;
}

}  // namespace glean
