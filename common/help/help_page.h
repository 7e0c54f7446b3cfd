#pragma once
// One page of help text as it is written into the window: carets open and
// close cross-references ("^^" is a literal caret), the open state carries from
// line to line, and each cross-reference is remembered with the line and the
// column where its text starts.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace glean {

struct CrossReference {
  int row = 0;  // lines written on the page before it
  int col = 0;  // characters written on its line before it
  std::string text;
};

class HelpPage {
 public:
  // The bytes to write for one text line (carets taken out).
  std::string_view add_line(std::string_view line);
  // The page's cross-references in reading order; at most 20, later ones are
  // shown as plain text.
  const std::vector<CrossReference>& cross_references() const { return refs_; }

 private:
  void toggle();

  int row_ = 0;
  bool open_ = false;
  CrossReference pending_;
  std::string shown_;
  int shown_chars_ = 0;  // characters on the line so far, colour commands not counted
  std::vector<CrossReference> refs_;
};

// Moving the selection bar over a page's cross-references, wrapping around.
enum class XrefMove { next, previous, next_in_column, previous_in_column, first, last };
size_t move_selection(const std::vector<CrossReference>& refs, size_t selected, XrefMove move);

}  // namespace glean
