#include "view/page_reader.h"

namespace glean {

PageReader::PageReader(TextSource& source, ReadOptions options) : source_(source), options_(options) {}

void PageReader::restart(PageStart start) {
  next_ = start;
  ended_ = false;
  any_page_ = any_page_ || start.offset > 0;
}

void PageReader::begin(Page& page, PageStart start) {
  // The board clears the screen in the colour in force.
  page.cells.fill(Cell{' ', start.attr});
  page.start = start;
  row_ = col_ = 0;
  attr_ = start.attr;
  content_ = false;
}

PageReader::Step PageReader::put_text(Page& page, std::string_view text, uint8_t attr, uint32_t& taken) {
  for (taken = 0; taken < text.size(); ++taken) {
    if (col_ == kScreenCols) {
      if (row_ == kScreenRows - 1) return Step::page_done;
      ++row_;
      col_ = 0;
    }
    page.cells[row_ * kScreenCols + col_] = Cell{static_cast<uint8_t>(text[taken]), attr};
    ++col_;
    content_ = true;
  }
  return Step::go_on;
}

PageReader::Step PageReader::line_end() {
  col_ = 0;
  if (row_ == kScreenRows - 1) return Step::page_done;
  ++row_;
  return Step::go_on;
}

// Takes one piece into the page; the source is advanced past what was taken.
PageReader::Step PageReader::take(Page& page, Piece piece, std::string_view text) {
  uint32_t taken = piece.length;
  Step step = Step::go_on;
  switch (piece.kind) {
    case PieceKind::text:
      step = put_text(page, text.substr(0, piece.length), attr_, taken);
      break;
    case PieceKind::line_end:
      step = line_end();
      break;
    case PieceKind::colour:
      attr_ = piece.attr;
      break;
    case PieceKind::clear:
      source_.advance(taken);
      if (content_) return Step::page_done;
      begin(page, {source_.offset(), attr_});
      return Step::go_on;
    case PieceKind::macro:
      // A macro is never cut by the end of a page: it starts the next one.
      if (row_ == kScreenRows - 1 && col_ + static_cast<int>(piece.length) > kScreenCols && content_)
        return Step::page_done;
      step = put_text(page, text.substr(0, piece.length), options_.mark_macros ? kMacroAttr : attr_, taken);
      break;
    case PieceKind::end:
    case PieceKind::more:
      return Step::file_done;
  }
  source_.advance(taken);
  return step;
}

bool PageReader::next(Page& page) {
  if (ended_) return false;
  source_.seek(next_.offset);
  begin(page, next_);
  for (;;) {
    const std::string_view text = source_.view(kLongestCode);
    const Step step = take(page, next_piece(text, source_.final()), text);
    if (step == Step::go_on) continue;
    if (step == Step::file_done) {
      ended_ = true;
      // A file without a character shows as one blank page.
      if (!content_ && (any_page_ || source_.error())) return false;
    } else if (!content_) {
      // Rows of line ends only: the next page goes on from here.
      begin(page, {source_.offset(), attr_});
      continue;
    }
    finish({source_.offset(), attr_});
    any_page_ = true;
    return true;
  }
}

}  // namespace glean
