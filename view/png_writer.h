#pragma once
// Screen pages as PNG pictures through libansilove, one file per page
// (page-01.png, page-02.png ...): 80 columns of the PC's 8x16 font, 640x400
// pixels, in the 16 PC colours. Each page is handed to libansilove as the
// character and attribute bytes of its cells, so every byte shows as its glyph
// and no byte of the file is read as a control.
#include <cstdint>
#include <string>

#include "common/display/page_reader.h"

namespace glean {

// The name of page `number` (1-based) in the output directory.
std::string png_page_name(int number);

// The PNG bytes of one page, or empty with `error` set.
std::string render_png(const Page& page, bool ice, std::string& error);

struct PngResult {
  int pages = 0;
  std::string error;  // names the file and the reason; empty when all went well
};

// Writes every page of `reader` into `dir` (made when missing). Pages are
// written into a private directory inside `dir` and moved out only when all
// of them are whole, so a failure leaves `dir` as it was; a page file left
// over from a longer earlier run is removed. Memory stays the same whatever
// the number of pages.
PngResult write_png_pages(PageReader& reader, const TextSource& source, const std::string& file,
                          const std::string& dir, bool ice);

}  // namespace glean
