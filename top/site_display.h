#pragma once
// A node's display file (its bulletin or hello screen) as a page of the
// site, made by the display layer's HTML writer as `gleanview --html` makes
// it: one <pre> of 80x25 cells per screen page, every byte as the text of its
// glyph. Kept apart from the lists: the display layer's screen cells and the
// lists' cells are two different things of one name.
#include <string>
#include <string_view>
#include <vector>

#include "top/site_files.h"

namespace glean {

// Adds `page` to `files` from the display file at the stored (DOS or host)
// path; false, with a note, when the file cannot be read (the site goes on
// without it) or the page could not be written (see files.ok()).
bool add_display_page(SiteFiles& files, const std::string& page, std::string_view stored,
                      const std::string& title, std::vector<std::string>& notes);

}  // namespace glean
