#pragma once
// UTF-8 for names that come from outside (file names): encoded, and decoded
// with every invalid byte or control character as U+FFFD.
#include <string>
#include <string_view>

namespace glean {

constexpr char32_t kReplacement = 0xFFFD;

std::string utf8_encode(char32_t c);
std::u32string decode_utf8_lossy(std::string_view bytes);

// `text` (a message naming a file) safe for a terminal: every control
// character, C1 included, and every byte that is not UTF-8 becomes U+FFFD.
std::string terminal_safe(std::string_view text);

}  // namespace glean
