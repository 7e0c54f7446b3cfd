#pragma once
// Screen pages as one standalone HTML page (UTF-8) for the board's web page:
// one <pre> block of 80x25 cells per screen page, the 16 PC colours and blink
// in CSS, a monospace font that has the box characters. Every byte of the
// display file is written as the text of its CP437 glyph, with <, >, & and "
// as character references, so nothing in the file can become markup or
// script; the page also forbids every script and outside resource.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/display/output.h"
#include "common/display/page_reader.h"

namespace glean {

// The CSS colour of PC colour 0-15 ("#0000aa" for blue).
std::string_view html_colour(int pc);

// The classes of a run of cells in `attr`: "bX" the background (left out for
// black), "fY" the foreground, "k" blinking. Without ice colours a background
// of 8-F is the dark one and blinks; with them it is the bright one. Empty for
// light grey on black, the page's own colours.
std::string css_classes(uint8_t attr, bool ice);

class HtmlWriter {
 public:
  explicit HtmlWriter(bool ice);
  // The head: `title` is any bytes (a file name), shown as UTF-8; `more_style`
  // (CSS) after the page's own, for a page that is part of a site.
  void begin(Output& out, std::string_view title, std::string_view more_style = {}) const;
  void page(Output& out, const Page& page, int number) const;
  void end(Output& out) const;

 private:
  void row(Output& out, const Cell* cells) const;

  // The UTF-8 text of each byte packed in a word (up to 3 bytes, its length
  // in the top byte), stored whole and counted by its length; 0 for the four
  // bytes written as character references (escape_).
  bool ice_;
  std::array<uint32_t, 256> glyph_{};
  std::array<std::string, 256> escape_;
  std::array<std::string, 256> open_;  // "<span class=...>" of each attribute, or empty
};

// `bytes` as UTF-8 text for a page: valid UTF-8 is kept, any other byte or a
// control character becomes U+FFFD; then <, >, & and " are escaped.
std::string escape_html_name(std::string_view bytes);

}  // namespace glean
