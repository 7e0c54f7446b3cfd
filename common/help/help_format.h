#pragma once
// The help file's layout: the index marker line "*I", then 36-byte index
// entries (little-endian), then the category texts, CR LF lines divided into
// pages by "*P" lines and ended by an "*E" line.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace glean {

constexpr size_t kHelpEntrySize = 36;
constexpr size_t kHelpNameSize = 30;  // the name's NUL included
constexpr uint32_t kHelpIndexEnd = 0xFFFFFFFF;
// Text lines are read in pieces of at most this many bytes.
constexpr size_t kHelpPieceSize = 79;
// What a page holds: the help window's interior and the cross-references a
// page remembers.
constexpr int kHelpRows = 17;
constexpr int kHelpColumns = 62;
constexpr size_t kHelpMaxCrossReferences = 20;

struct HelpIndexEntry {
  int16_t category = 0;
  std::array<char, kHelpNameSize> category_name{};
  uint32_t text_offset = kHelpIndexEnd;

  // The name up to its NUL; all 30 bytes when the NUL is missing.
  std::string_view name() const;
  bool ends_index() const { return text_offset == kHelpIndexEnd; }
};

using HelpEntryBytes = std::array<uint8_t, kHelpEntrySize>;

HelpIndexEntry decode_help_entry(const HelpEntryBytes& bytes);
HelpEntryBytes encode_help_entry(const HelpIndexEntry& entry);

// A marker line: '*', the letter in either case, CR LF, and nothing else.
bool is_help_marker(std::string_view line, char letter);

// Category names match whatever the case of the letters A to Z.
bool same_help_name(std::string_view a, std::string_view b);

}  // namespace glean
