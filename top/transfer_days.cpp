/*
 * Folds stored ids into day runs: add() extends or closes the one open run, store() inserts the
 * closed ones, and finish() must follow the last add() or the tail is lost.
 */
#include "top/transfer_days.h"

namespace glean {

TransferDays::TransferDays(Database& db)
    : insert_(db, "INSERT INTO transfer_days (day, first_id, last_id) VALUES (?1, ?2, ?3)") {
  waiting_.reserve(kWaiting);
}

void TransferDays::add(int64_t id, std::optional<Day> day) {
  // Ids 7, 8 and 10 of one day give the runs 7-8 and 10-10: a gap ends a run too.
  if (open_ && day && open_->day == *day && open_->last + 1 == id) {
    open_->last = id;
    return;
  }
  if (open_) {
    waiting_.push_back(*open_);
    open_.reset();
    if (waiting_.size() == kWaiting) store();
  }
  if (day) open_ = Run{*day, id, id};  // undated transfers are in no period
}

void TransferDays::store() {
  for (const Run& run : waiting_)
    insert_.bind(1, run.day).bind(2, run.first).bind(3, run.last).run();
  waiting_.clear();
}

void TransferDays::finish() {
  if (open_) waiting_.push_back(*open_);
  open_.reset();
  store();
}

}  // namespace glean
