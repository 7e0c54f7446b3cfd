#pragma once
// Builds one output line in a fixed buffer, with the padding of printf's "%Ns"
// and "%-Ns" (a longer value is written whole), without a printf per field.
// Text that does not fit the buffer is dropped, never written beyond it.
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/log_rules/small_copy.h"

namespace glean {

// A byte of a value from the log that must not reach a display file as it is:
// an '@' (the board would read an @-code) and the control bytes 0x00-0x1F and
// 0x7F (ESC sequences, CR, BS, FF, BEL reach the caller's terminal). Code page
// 437 graphics (0x80-0xFF) are shown as they are.
constexpr bool acts_in_display_file(unsigned char c) { return c < 0x20 || c == 0x7F || c == '@'; }

class LineBuilder {
 public:
  static constexpr size_t kCapacity = 512;

  LineBuilder& add(std::string_view text) {
    const size_t n = text.size() < room() ? text.size() : room();
    copy_small(buffer_ + size_, text.data(), n);
    size_ += n;
    return *this;
  }
  LineBuilder& add(char c) { return add(std::string_view(&c, 1)); }
  // A value taken from the activity log, for a display file: every byte the
  // board or a caller's terminal would act on is written as '?'.
  LineBuilder& add_shown(std::string_view text) {
    const size_t start = size_;
    add(text);
    for (size_t i = start; i < size_; ++i)
      if (acts_in_display_file(static_cast<unsigned char>(buffer_[i]))) buffer_[i] = '?';
    return *this;
  }
  LineBuilder& blanks(size_t n) {
    if (n > room()) n = room();
    std::memset(buffer_ + size_, ' ', n);
    size_ += n;
    return *this;
  }
  // "%-Ns": the value, then blanks up to `width`.
  LineBuilder& left(std::string_view text, size_t width, bool shown = false) {
    shown ? add_shown(text) : add(text);
    return blanks(text.size() < width ? width - text.size() : 0);
  }
  // "%Ns": blanks up to `width`, then the value.
  LineBuilder& right(std::string_view text, size_t width, bool shown = false) {
    blanks(text.size() < width ? width - text.size() : 0);
    return shown ? add_shown(text) : add(text);
  }

  size_t size() const { return size_; }
  std::string_view view() const { return {buffer_, size_}; }
  void clear() { size_ = 0; }

 private:
  size_t room() const { return kCapacity - size_; }

  char buffer_[kCapacity];
  size_t size_ = 0;
};

}  // namespace glean
