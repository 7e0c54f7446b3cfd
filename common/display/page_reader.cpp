#include "common/display/page_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace glean {

PageReader::PageReader(TextSource& source, ReadOptions options)
    : source_(source), options_(options) {}

void PageReader::restart(PageStart start) {
  next_ = start;
  ended_ = false;
}

void PageReader::begin(Page& page, PageStart start) {
  // The cells are cleared when the first character comes (clear()): most
  // pages begun between two @CLS@ never get one.
  page.start = start;
  row_ = col_ = 0;
  attr_ = start.attr;
  content_ = false;
}

// The board clears the screen in the colour in force at the page's start.
void PageReader::clear(Page& page) {
  const Cell blank{' ', page.start.attr};
  uint64_t four = 0;
  for (int i = 0; i < 4; ++i) std::memcpy(reinterpret_cast<char*>(&four) + 2 * i, &blank, 2);
  static_assert(sizeof(Cell) == 2 && sizeof(page.cells) % 8 == 0);
  char* bytes = reinterpret_cast<char*>(page.cells.data());
  for (size_t i = 0; i < sizeof(page.cells); i += 8) std::memcpy(bytes + i, &four, 8);
}

PageReader::Step PageReader::put_text(Page& page, std::string_view text, uint8_t attr,
                                      uint32_t& taken) {
  taken = 0;
  if (!content_ && !text.empty()) clear(page);
  while (taken < text.size()) {
    if (col_ == kScreenCols) {
      if (row_ == kScreenRows - 1) return Step::page_done;
      ++row_;
      col_ = 0;
    }
    // As much as fits in the row, in one go.
    const uint32_t n =
        std::min<uint32_t>(static_cast<uint32_t>(text.size()) - taken, kScreenCols - col_);
    // Built as 16-bit cells (character low, attribute high, as in video
    // memory) so that the compiler can do many at once.
    static_assert(std::endian::native == std::endian::little, "cells are built low byte first");
    uint16_t row[kScreenCols];
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data() + taken);
    for (uint32_t i = 0; i < n; ++i) row[i] = static_cast<uint16_t>(bytes[i] | attr << 8);
    std::memcpy(&page.cells[row_ * kScreenCols + col_], row, n * sizeof row[0]);
    taken += n;
    col_ += static_cast<int>(n);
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
    case PieceKind::text: step = put_text(page, text.substr(0, piece.length), attr_, taken); break;
    case PieceKind::line_end: step = line_end(); break;
    case PieceKind::colour: attr_ = piece.attr; break;
    case PieceKind::clear:
      source_.advance(taken);
      if (content_) return Step::page_done;
      begin(page, {source_.offset(), attr_});
      return Step::go_on;
    case PieceKind::macro:
      // A macro is never cut by the end of a page: it starts the next one.
      if (row_ == kScreenRows - 1 && col_ + static_cast<int>(piece.length) > kScreenCols &&
          content_)
        return Step::page_done;
      step = put_text(page, text.substr(0, piece.length), options_.mark_macros ? kMacroAttr : attr_,
                      taken);
      break;
    case PieceKind::end:
    case PieceKind::more: return Step::file_done;
  }
  source_.advance(taken);
  return step;
}

bool PageReader::next(Page& page) {
  if (ended_) return false;
  const PageStart from = next_;
  source_.seek(from.offset);
  begin(page, from);
  for (;;) {
    // A piece is told from no more than the page has room for: a longer run
    // of text ends the page anyway, and scanning on to the end of the block
    // would cost every page of a long run (a file of NULs) the rest of it again.
    const std::string_view held = source_.view(kLongestCode);
    const size_t room = std::max(kLongestCode, cells_left());
    const std::string_view text = held.substr(0, room);
    const Step step = take(page, next_piece(text, source_.final() && held.size() <= room), text);
    if (step == Step::go_on) continue;
    if (step == Step::file_done) {
      ended_ = true;
      // A file without a character (nothing from its very start) shows as
      // one blank page, read again from the start like any other.
      if (!content_ && (from.offset != 0 || source_.error())) return false;
      if (!content_) {
        clear(page);
        page.start = from;
      }
    } else if (!content_) {
      // Rows of line ends only: the next page goes on from here.
      begin(page, {source_.offset(), attr_});
      continue;
    }
    finish({source_.offset(), attr_});
    return true;
  }
}

}  // namespace glean
