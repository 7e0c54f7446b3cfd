/*
 * Converts index entries between their fixed byte layout and a struct, and compares markers and
 * names. Numbers are stored low byte first and handled byte by byte, so the host's byte order does
 * not matter. Decoding and encoding must keep the same layout.
 */
#include "common/help/help_format.h"

#include <cstring>

namespace glean {
namespace {

constexpr size_t kOffsetAt = 2 + kHelpNameSize;

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string_view HelpIndexEntry::name() const {
  const void* nul = std::memchr(category_name.data(), '\0', category_name.size());
  const size_t n =
      nul ? static_cast<const char*>(nul) - category_name.data() : category_name.size();
  return {category_name.data(), n};
}

HelpIndexEntry decode_help_entry(const HelpEntryBytes& b) {
  HelpIndexEntry e;
  // Bytes FE FF give 0xFFFE, which the cast turns into -2.
  e.category = static_cast<int16_t>(b[0] | b[1] << 8);
  std::memcpy(e.category_name.data(), &b[2], kHelpNameSize);
  // Widened before shifting, since a top byte of 0x80 or more moved up 24 bits does not fit an
  // int.
  e.text_offset =
      static_cast<uint32_t>(b[kOffsetAt]) | static_cast<uint32_t>(b[kOffsetAt + 1]) << 8 |
      static_cast<uint32_t>(b[kOffsetAt + 2]) << 16 | static_cast<uint32_t>(b[kOffsetAt + 3]) << 24;
  return e;
}

HelpEntryBytes encode_help_entry(const HelpIndexEntry& e) {
  HelpEntryBytes b{};
  const auto category = static_cast<uint16_t>(e.category);
  b[0] = category & 0xFF;
  b[1] = category >> 8;
  std::memcpy(&b[2], e.category_name.data(), kHelpNameSize);
  for (int i = 0; i < 4; ++i) b[kOffsetAt + i] = (e.text_offset >> (8 * i)) & 0xFF;
  return b;
}

// With no CR, or with a blank after the letter, the line counts as text.
bool is_help_marker(std::string_view line, char letter) {
  return line.size() == 4 && line[0] == '*' && upper_ascii(line[1]) == upper_ascii(letter) &&
         line[2] == '\r' && line[3] == '\n';
}

bool same_help_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
  return true;
}

}  // namespace glean
