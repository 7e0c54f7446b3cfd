#pragma once
// Fixed-size text fields: NUL-terminated strings in char arrays, as the records
// of both programs hold them. A field read from a file need not hold a NUL;
// its text then runs to the end of the array.
#include <cstddef>
#include <cstring>
#include <string_view>

namespace glean {

// The text of a field: up to its first NUL, or the whole array.
template <size_t N>
std::string_view field_text(const char (&field)[N]) {
  return {field, strnlen(field, N)};
}

// Sets a field to `value`, cut to N - 1 characters, followed by a NUL. The
// bytes behind the NUL are left as they were.
template <size_t N>
void set_field(char (&field)[N], std::string_view value) {
  const size_t n = value.size() < N - 1 ? value.size() : N - 1;
  if (n) std::memmove(field, value.data(), n);
  field[n] = '\0';
}

// Removes trailing blanks (0x20) from a text in place.
template <size_t N>
void strip_trailing_blanks(char (&field)[N]) {
  size_t n = strnlen(field, N);
  while (n > 0 && field[n - 1] == ' ') field[--n] = '\0';
}

inline std::string_view strip_trailing_blanks(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

}  // namespace glean
