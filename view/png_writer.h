#pragma once
// Screen pages as PNG pictures through libansilove, one file per page
// (page-01.png, page-02.png ...; page-001.png ... from 100 pages on, so that
// the names sort as the pages do): 80 columns of the PC's 8x16 font, 640x400
// pixels, in the 16 PC colours. Each page is handed to libansilove as the
// character and attribute bytes of its cells, so every byte shows as its glyph
// and no byte of the file is read as a control.
#include <cstdint>
#include <string>

#include "common/display/page_reader.h"
#include "common/failure/failure.h"
#include "view/export_format.h"

namespace glean {

// The name of page `number` (1-based) of `pages` in the output directory:
// numbered to the width of the page count, at least two digits.
std::string png_page_name(int number, int pages);

// The PNG bytes of one page.
Result<std::string> render_png(const Page& page, bool ice);

// Writes every page of the display file into the target's directory (made
// when missing). Pages are written into a private directory inside it and
// moved out only when all of them are whole, so a failure or a signal leaves
// the directory as it was; page files of an earlier run that are not pages of
// this one are removed. Memory stays the same whatever the number of pages.
ExportResult write_png_pages(TextSource& source, const ExportTarget& target);

}  // namespace glean
