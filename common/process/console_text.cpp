/*
 * Filters text for a terminal. The environment gives the encoding, safe_character judges the front
 * of the text under it, and safe_console_text repeats that until nothing is left. A value that
 * must not break its line goes through one_line as well, since a line feed passes the filter.
 */
#include "common/process/console_text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace glean {
namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// A well-formed UTF-8 sequence (no overlong form, no surrogate, at most
// U+10FFFF) that is not a C1 control (U+0080-U+009F): its length, else 0.
size_t utf8_character(std::string_view t) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(t[i]); };
  const unsigned char lead = at(0);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // U+0080-U+009F are the C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 A0 starts U+0800, the first character that needs three bytes; a lower second byte would
    // be an overlong form.
    if (lead == 0xE0) low = 0xA0;
    // ED A0 would start the surrogates at U+D800.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The length is tested first, so a sequence cut off by the end of the text is refused without
  // reading past it.
  if (t.size() < length || at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (!is_continuation(at(i))) return 0;
  return length;
}

bool names_utf8(const char* locale) {
  std::string name(locale);
  // tolower is undefined for negative values, which a plain char above 0x7F can have.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
}

}  // namespace

ConsoleEncoding console_encoding_from_environment() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset. The first one with a value decides alone: LC_ALL=C gives
    // ascii even when LANG names UTF-8.
    if (value == nullptr || *value == '\0') continue;
    if (names_utf8(value)) return ConsoleEncoding::utf8;
    if (std::strcmp(value, "C") == 0 || std::strcmp(value, "POSIX") == 0)
      return ConsoleEncoding::ascii;
    return ConsoleEncoding::eight_bit;
  }
  return ConsoleEncoding::ascii;
}

// `text` must not be empty, as its first byte is read unchecked.
size_t safe_character(std::string_view text, ConsoleEncoding encoding) {
  const unsigned char c = static_cast<unsigned char>(text[0]);
  if (c == '\n') return 1;
  if (c < 0x20 || c == 0x7F) return 0;
  if (c < 0x80) return 1;
  switch (encoding) {
    case ConsoleEncoding::ascii: return 0;
    case ConsoleEncoding::eight_bit: return c >= 0xA0 ? 1 : 0;
    case ConsoleEncoding::utf8: return utf8_character(text);
  }
  return 0;
}

std::string safe_console_text(std::string_view text, ConsoleEncoding encoding) {
  std::string safe;
  safe.reserve(text.size());
  while (!text.empty()) {
    const size_t n = safe_character(text, encoding);
    if (n == 0) {
      safe.push_back(kStandIn);
      text.remove_prefix(1);
    } else {
      safe.append(text.substr(0, n));
      text.remove_prefix(n);
    }
  }
  return safe;
}

std::string one_line(std::string_view value) {
  std::string line(value);
  for (char& c : line)
    if (c == '\n') c = kStandIn;
  return line;
}

}  // namespace glean
