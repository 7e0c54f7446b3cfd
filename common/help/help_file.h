#pragma once
// Reading a help file: the index (by category number or by name) and the
// category texts, line by line in pieces of at most 79 bytes. Every read is
// bounded by the file and by fixed buffers, whatever the file holds.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/help/help_format.h"

namespace glean {

enum class HelpLineKind { text, page_end, category_end };

struct HelpLine {
  HelpLineKind kind;
  std::string_view text;  // a text line without its CR LF; valid until the next read
};

class HelpFile {
 public:
  // Opens a regular file of that name in the current directory for binary
  // reading: the exact name first, else a name differing only in letter case.
  bool open(const std::string& name);
  // Opens the regular file at `path` (exact name) for binary reading.
  bool open_path(const std::string& path);
  bool is_open() const { return file_ != nullptr; }

  // The text offset of the first index entry with that number, or with that
  // name (A to Z in either case). None when the first line is not the index
  // marker or the index ends without a match.
  std::optional<uint32_t> find(int16_t category);
  std::optional<uint32_t> find(std::string_view name);

  // Positions at an absolute offset; past the end, the text reads as ended.
  void seek(uint64_t offset);
  uint64_t tell() const;
  // The next piece of the text: a text line, "*P" or "*E" (either case, alone
  // on its line), or the end of the file.
  HelpLine next_line();

  struct PageStart {
    int page;         // the page reached
    uint64_t offset;  // where its first line starts
  };
  // Page `wanted` of the category starting at `start`, counting "*P" lines;
  // when the category ends before, the last page reached.
  PageStart find_page(uint64_t start, int wanted);

 private:
  template <class Match>
  std::optional<uint32_t> find_entry(Match match);
  // At most 79 bytes, up to and including a line feed.
  std::string_view read_piece();

  struct Closer {
    void operator()(FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<FILE, Closer> file_;
  char piece_[kHelpPieceSize];
};

}  // namespace glean
