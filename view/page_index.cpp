#include "view/page_index.h"

namespace glean {

PageIndex::PageIndex(TextSource& source) : reader_(source, {.mark_macros = true}) {}

bool PageIndex::find_next() {
  if (complete_) return false;
  reader_.restart(after_last_);
  if (!reader_.next(scratch_)) {
    complete_ = true;
    return false;
  }
  starts_.push_back(scratch_.start);
  after_last_ = reader_.position();
  // The blank page of an empty file ends where it starts: never read it twice.
  complete_ = reader_.ended();
  return true;
}

bool PageIndex::load(size_t n, Page& page) {
  while (starts_.size() <= n)
    if (!find_next()) return false;
  reader_.restart(starts_[n]);
  return reader_.next(page);
}

}  // namespace glean
