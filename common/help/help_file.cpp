/*
 * Finds a category's text in a help file and hands it out line by line. Lookups, page counts and
 * line reads all move the single position of the stream in `file_`, so a caller that has searched
 * or counted pages must seek to its offset again before reading lines.
 */
#include "common/help/help_file.h"

#include <sys/stat.h>

#include "common/dos/dos_path.h"

namespace glean {
namespace {

bool is_regular(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool HelpFile::open(const std::string& name) {
  file_.reset();
  // DOS finds a file whatever the case of its name.
  return open_path(find_in_current_dir(name));
}

bool HelpFile::open_path(const std::string& path) {
  file_.reset();
  if (!is_regular(path)) return false;
  file_.reset(std::fopen(path.c_str(), "rb"));
  return file_ != nullptr;
}

void HelpFile::seek(uint64_t offset) {
  if (file_) fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET);
}

uint64_t HelpFile::tell() const {
  const off_t at = file_ ? ftello(file_.get()) : -1;
  return at < 0 ? 0 : static_cast<uint64_t>(at);
}

// A longer line comes out in parts: 200 bytes give pieces of 79, 79 and 42. The view points into
// `piece_`, so the next read overwrites it.
std::string_view HelpFile::read_piece() {
  if (!file_) return {};
  size_t n = 0;
  while (n < sizeof piece_) {
    const int c = std::getc(file_.get());
    if (c == EOF) break;
    piece_[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  return {piece_, n};
}

HelpLine HelpFile::next_line() {
  const std::string_view piece = read_piece();
  // An empty piece means the end of the file or no open file; reporting a category end stops the
  // callers' loops even when the "*E" line is missing.
  if (piece.empty()) return {HelpLineKind::category_end, {}};
  if (is_help_marker(piece, 'E')) return {HelpLineKind::category_end, {}};
  if (is_help_marker(piece, 'P')) return {HelpLineKind::page_end, {}};
  std::string_view text = piece;
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  return {HelpLineKind::text, text};
}

template <class Match>
std::optional<uint32_t> HelpFile::find_entry(Match match) {
  if (!file_) return std::nullopt;
  seek(0);
  // Reading the four-byte marker line leaves the stream on the first entry, so entries start at
  // offsets 4, 40, 76 and so on. A cut-off last entry fails the fread and ends the search.
  if (!is_help_marker(read_piece(), 'I')) return std::nullopt;
  HelpEntryBytes bytes;
  while (std::fread(bytes.data(), bytes.size(), 1, file_.get()) == 1) {
    const HelpIndexEntry entry = decode_help_entry(bytes);
    if (entry.ends_index()) break;
    if (match(entry)) return entry.text_offset;
  }
  return std::nullopt;
}

std::optional<uint32_t> HelpFile::find(int16_t category) {
  return find_entry([category](const HelpIndexEntry& e) { return e.category == category; });
}

std::optional<uint32_t> HelpFile::find(std::string_view name) {
  return find_entry([name](const HelpIndexEntry& e) { return same_help_name(e.name(), name); });
}

// Page 0 needs no line read. With a single "*P" in the category, asking for page 5 gives page 1
// and the offset just after that marker.
HelpFile::PageStart HelpFile::find_page(uint64_t start, int wanted) {
  PageStart at{0, start};
  seek(start);
  while (at.page < wanted) {
    HelpLineKind kind;
    do kind = next_line().kind;
    while (kind == HelpLineKind::text);
    if (kind == HelpLineKind::category_end) break;
    ++at.page;
    at.offset = tell();
  }
  return at;
}

}  // namespace glean
