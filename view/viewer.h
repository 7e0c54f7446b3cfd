#pragma once
// The display-file viewer: each page full-screen as the board's caller sees it
// on an 80x25 colour screen, through the window layer (its Screen, terminal
// display and keys). The last row names the file and says "page N of M".
//   PgDn, Space, Enter  next page (past the last one: the next file)
//   PgUp                previous page (before the first: the previous file)
//   Home, End           first and last page
//   n, p                next and previous file
//   Esc, q              leave
#include <string>
#include <vector>

#include "common/window/kit.h"

namespace glean {

// Views `files` one after the other; every file must open. Returns the exit
// status (1 after a read error, named on the console).
int run_viewer(Kit& kit, const std::vector<std::string>& files);

}  // namespace glean
