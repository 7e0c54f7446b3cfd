#pragma once
// A display file as the board's caller sees it: screen pages of 80x25 cells,
// each a CP437 byte and a PC attribute (the window layer's Screen cells).
// "@CLS@" starts a new page, and so does text that runs past the last row (the
// board would stop there for "more"). A line longer than 80 columns goes on in
// the next row. A page that would hold no character at all (the stretch before
// a file's first @CLS@, or two @CLS@ in a row) is no page; a file without any
// character is one blank page.
//
// Pages are found one at a time, so a big file costs only the pages asked for.
#include <cstdint>

#include "common/display/at_codes.h"
#include "common/display/text_source.h"
#include "common/screen/screen.h"

namespace glean {

// Light grey on black: the board's colour before the first code.
constexpr uint8_t kStartAttr = 0x07;
// The viewer draws a board macro in this colour (yellow on magenta), so the
// sysop sees what the board will replace.
constexpr uint8_t kMacroAttr = 0x5E;

// Where a page starts in the file, and the colour at that point.
struct PageStart {
  uint64_t offset = 0;
  uint8_t attr = kStartAttr;
  bool operator==(const PageStart&) const = default;
};

struct Page {
  Screen::Cells cells;
  PageStart start;
};

struct ReadOptions {
  bool mark_macros = false;  // macros in kMacroAttr instead of the colour in force
};

class PageReader {
 public:
  explicit PageReader(TextSource& source, ReadOptions options = {});

  // Reads on from `start`, a PageStart of a page read before (or {}).
  void restart(PageStart start);
  // The next page; false when the file holds no more (or a read failed: see
  // the source's error()).
  bool next(Page& page);
  // Where the page after the last one read starts.
  PageStart position() const { return next_; }
  // Whether the last page read was the file's last: nothing starts at position().
  bool ended() const { return ended_; }

 private:
  enum class Step { go_on, page_done, file_done };
  void begin(Page& page, PageStart start);
  static void clear(Page& page);
  Step take(Page& page, Piece piece, std::string_view text);
  Step put_text(Page& page, std::string_view text, uint8_t attr, uint32_t& taken);
  Step line_end();
  // The cells of the page from the current position to its end.
  size_t cells_left() const {
    return static_cast<size_t>((kScreenRows - 1 - row_) * kScreenCols + (kScreenCols - col_));
  }
  void finish(PageStart next) { next_ = next; }

  TextSource& source_;
  ReadOptions options_;
  PageStart next_;
  bool ended_ = false;
  // The page being drawn.
  int row_ = 0, col_ = 0;
  uint8_t attr_ = kStartAttr;
  bool content_ = false;
};

}  // namespace glean
