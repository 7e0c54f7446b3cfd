#pragma once
// Case-sensitive search for fixed texts in log lines. Each text is a Needle
// with its skip table built at compile time (Horspool), so a search of a
// short line costs a few comparisons and no set-up.
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace glean {

class Needle {
 public:
  consteval Needle(const char* text) : text_(text) {
    const size_t m = text_.size();
    skip_.fill(static_cast<unsigned char>(m));
    for (size_t j = 0; j + 1 < m; ++j) skip_[static_cast<unsigned char>(text_[j])] = m - 1 - j;
  }

  std::string_view text() const { return text_; }
  size_t size() const { return text_.size(); }

  // The first occurrence at or after `from`, or npos.
  size_t find(std::string_view line, size_t from = 0) const {
    const size_t m = text_.size();
    const size_t n = line.size();
    if (from > n || m > n - from) return std::string_view::npos;
    const char* h = line.data();
    const char last = text_[m - 1];
    for (size_t i = from; i + m <= n;) {
      const char c = h[i + m - 1];
      if (c == last && std::memcmp(h + i, text_.data(), m - 1) == 0) return i;
      i += skip_[static_cast<unsigned char>(c)];
    }
    return std::string_view::npos;
  }

  bool in(std::string_view line) const { return find(line) != std::string_view::npos; }

 private:
  std::string_view text_;
  std::array<unsigned char, 256> skip_{};
};

}  // namespace glean
