#pragma once
// The pages of one display file for the viewer: where each page starts, found
// as far as they are asked for, so the first page of a big file shows at once
// and the rest are counted while the viewer waits for keys.
#include <cstddef>
#include <string>
#include <vector>

#include "common/display/page_reader.h"
#include "common/display/text_source.h"

namespace glean {

class PageIndex {
 public:
  // `source` must outlive the index.
  explicit PageIndex(TextSource& source);

  // Reads page `n` (0-based) into `page`; false when the file has fewer
  // pages or a read failed (see the source's error()).
  bool load(size_t n, Page& page);
  // Finds the start of one more page; false when all are known.
  bool find_next();
  // Pages found so far, and whether that is all of them.
  size_t known() const { return starts_.size(); }
  bool complete() const { return complete_; }

 private:
  PageReader reader_;
  std::vector<PageStart> starts_;
  PageStart after_last_;  // where the search for the next page goes on
  bool complete_ = false;
  Page scratch_;
};

}  // namespace glean
