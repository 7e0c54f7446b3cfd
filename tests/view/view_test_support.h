#pragma once
// Helpers for gleanview's tests: pages of a display file held in memory, the
// text and attributes of a page's rows, the sample board's bulletin.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/display/page_reader.h"
#include "common/display/text_source.h"

namespace glean::view_test {

inline std::vector<Page> read_pages(std::string_view text, ReadOptions options = {}) {
  TextSource source(text);
  PageReader reader(source, options);
  std::vector<Page> pages;
  auto page = std::make_unique<Page>();
  while (reader.next(*page)) pages.push_back(*page);
  return pages;
}

inline std::string row_text(const Page& page, int row) {
  std::string s;
  for (int c = 0; c < kScreenCols; ++c)
    s.push_back(static_cast<char>(page.cells[row * kScreenCols + c].ch));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

inline Cell cell(const Page& page, int row, int col) { return page.cells[row * kScreenCols + col]; }

}  // namespace glean::view_test
