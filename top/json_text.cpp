/*
 * Copies the text byte by byte between quotes; the bytes are read as unsigned, so UTF-8 bytes from
 * 0x80 up never compare below 0x20.
 */
#include "top/json_text.h"

namespace glean {

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace glean
