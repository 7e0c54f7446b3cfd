/*
 * Renders the rows row0 to row1, both included, passing over each row twice: first for its
 * characters, then for its attributes, gathered into runs.
 */
#include "tests/support/screen_dump.h"

#include <cstdio>

#include "common/glyphs/glyphs.h"

namespace glean {
namespace {

void append_run(std::string& out, uint8_t attr, int count) {
  char run[16];
  std::snprintf(run, sizeof run, " %02Xx%d", attr, count);
  out += run;
}

}  // namespace

std::string screen_dump(const Screen& screen, int row0, int row1) {
  std::string out;
  for (int row = row0; row <= row1; ++row) {
    out += '|';
    for (int col = 0; col < kScreenCols; ++col)
      out += utf8_encode(cp437_to_unicode(screen.at(row, col).ch));
    out += '|';
    int start = 0;
    // Goes one past the last column so that the row's final run is written too; the bounds test
    // comes first, so at() is not asked for that column.
    for (int col = 1; col <= kScreenCols; ++col) {
      if (col < kScreenCols && screen.at(row, col).attr == screen.at(row, start).attr) continue;
      append_run(out, screen.at(row, start).attr, col - start);
      start = col;
    }
    out += '\n';
  }
  return out;
}

}  // namespace glean
