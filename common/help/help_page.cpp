#include "common/help/help_page.h"

#include <algorithm>
#include <numeric>

#include "common/help/help_format.h"

namespace glean {
namespace {

constexpr char kCaret = '^';
constexpr char kEsc = 0x1B;
// A cross-reference's text is a category name; longer text cannot match one
// and is not kept.
constexpr size_t kMaxXrefText = kHelpPieceSize;

}  // namespace

void HelpPage::toggle() {
  if (!open_) {
    pending_ = CrossReference{row_, shown_chars_, {}};
    open_ = true;
    return;
  }
  open_ = false;
  if (!pending_.text.empty() && refs_.size() < kHelpMaxCrossReferences)
    refs_.push_back(std::move(pending_));
}

std::string_view HelpPage::add_line(std::string_view line) {
  shown_.clear();
  shown_chars_ = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == kEsc) {
      // The window's colour command (ESC 'A' attr) or another ESC pair: passed
      // on whole, so a caret there is no marker, and not counted as characters.
      const size_t len = i + 2 < line.size() && line[i + 1] == 'A' ? 3 : 2;
      shown_.append(line.substr(i, len));
      i += len - 1;
      continue;
    }
    if (c == kCaret && i + 1 < line.size() && line[i + 1] == kCaret) {
      ++i;  // the pair stands for one caret, shown below
    } else if (c == kCaret) {
      toggle();
      continue;
    }
    shown_.push_back(c);
    ++shown_chars_;
    if (open_ && pending_.text.size() < kMaxXrefText) pending_.text.push_back(c);
  }
  ++row_;
  return shown_;
}

size_t move_selection(const std::vector<CrossReference>& refs, size_t selected, XrefMove move) {
  const size_t n = refs.size();
  if (n == 0) return 0;
  switch (move) {
    case XrefMove::next: return (selected + 1) % n;
    case XrefMove::previous: return (selected + n - 1) % n;
    case XrefMove::first: return 0;
    case XrefMove::last: return n - 1;
    case XrefMove::next_in_column:
    case XrefMove::previous_in_column: break;
  }
  // Column order: by column, then by line.
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return refs[a].col != refs[b].col ? refs[a].col < refs[b].col : refs[a].row < refs[b].row;
  });
  const size_t at = std::find(order.begin(), order.end(), selected) - order.begin();
  const size_t step = move == XrefMove::next_in_column ? 1 : n - 1;
  return order[(at + step) % n];
}

}  // namespace glean
