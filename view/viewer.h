#pragma once
// The display-file viewer: each page full-screen as the board's caller sees it
// on an 80x25 colour screen, through the window layer (its Screen, terminal
// display and keys). A status row at the bottom names the file (its base name)
// and says "page N of M"; it covers the page's last row until it is hidden. On
// a terminal of fewer than 25 rows the page shows in the rows there are, and
// the arrow keys scroll it by a row.
//   PgDn, Space, Enter  next page (past the last one: the next file)
//   PgUp                previous page (before the first: the previous file)
//   Home, End           first and last page (End waits for the pages to be
//                       counted, between keys: any key stops the wait)
//   Up, Down            scroll the page by a row
//   s                   hide or show the status row
//   n, p                next and previous file
//   Esc, q              leave
#include <string>
#include <vector>

#include "common/window/kit.h"

namespace glean {

// Views `files` (host or DOS paths) one after the other; every file must
// open. Returns the exit status (failed after a read error, named on the
// console).
int run_viewer(Kit& kit, const std::vector<std::string>& files);

}  // namespace glean
