#pragma once
// UTF-8 for names that come from outside (file names): decoded with every
// invalid byte or control character as U+FFFD (encoding is the glyph
// library's utf8_encode).
#include <string>
#include <string_view>

namespace glean {

constexpr char32_t kReplacement = 0xFFFD;

std::u32string decode_utf8_lossy(std::string_view bytes);

// `text` (a message naming a file) safe for a terminal: every control
// character, C1 included, and every byte that is not UTF-8 becomes U+FFFD.
std::string terminal_safe(std::string_view text);

}  // namespace glean
