#pragma once
// Builds one output line in a fixed buffer, with the padding of printf's "%Ns"
// and "%-Ns" (a longer value is written whole), without a printf per field.
// Text that does not fit the buffer is dropped, never written beyond it.
#include <cstddef>
#include <cstring>
#include <string_view>

#include "processor/small_copy.h"

namespace glean {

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
  LineBuilder& blanks(size_t n) {
    if (n > room()) n = room();
    std::memset(buffer_ + size_, ' ', n);
    size_ += n;
    return *this;
  }
  // "%-Ns": the value, then blanks up to `width`.
  LineBuilder& left(std::string_view text, size_t width) {
    add(text);
    return blanks(text.size() < width ? width - text.size() : 0);
  }
  // "%Ns": blanks up to `width`, then the value.
  LineBuilder& right(std::string_view text, size_t width) {
    blanks(text.size() < width ? width - text.size() : 0);
    return add(text);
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
