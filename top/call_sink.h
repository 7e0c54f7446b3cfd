#pragma once
// Stores the calls of one node run, each with the transfers that follow it
// on the node up to the next sign-on counted in, and notes where the board's
// clock misbehaved. A call still open at the end of a run (its caller may
// still be on) is stored with what it did so far; the next run of the same
// log adds its further transfers to it.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "top/bound_values.h"
#include "top/call_row.h"
#include "top/caller_state.h"
#include "top/sqlite_db.h"
#include "top/tallies.h"
#include "top/transfer_row.h"

namespace glean {

// Sign-on lines of one run that the board's clock got wrong. The calls are
// stored as logged all the same (a time past 23:59 as none).
struct ClockNotes {
  int64_t date_back = 0;  // dated before the call before them
  int64_t time_back = 0;  // the same date, an earlier time: a date that did not advance
  int64_t past_day = 0;   // a time past 23:59
  bool any() const { return date_back || time_back || past_day; }
  // "2 sign-ons dated before the one before them, ..." for the import's note.
  std::string text() const;
};

class CallSink {
 public:
  // Each finished call is counted into `tallies` (by caller, with what it
  // did, and by hour).
  CallSink(Database& db, int64_t log_id, TransferSink& ids, TallyBook& tallies,
           const CallerState& start);
  // The numbered calls and transfers of one batch: each transfer counts for
  // the call before it in the log.
  void add(const std::vector<CallRow>& calls, const std::vector<TransferRow>& transfers);
  // Stores the call still open, adds this run's transfers to the call open
  // before it, and sets the open call and the last call's day and time in
  // `state`.
  void finish(CallerState& state);
  int64_t added() const { return added_; }
  const ClockNotes& clock() const { return clock_; }
  // The calls from now on belong to log row `log_id`.
  void set_log(int64_t log_id) { log_id_ = log_id; }
  // Stores the finished calls now (before their tallies are).
  void store_finished() { store_pending(); }

 private:
  static constexpr size_t kBatch = 64;  // rows a statement run
  static constexpr int kColumns = 13;
  // A call joins the span of its day before it when the ids between them
  // are few: at most kSpanGap, or at most as many as the span holds (so a
  // span's calls of other days, read and passed over, are never more than
  // its own). Imports of several nodes on one day interleave their ids and
  // the day stays one span; a log whose dates go round in a cycle keeps a
  // span per turn.
  static constexpr int64_t kSpanGap = 16;
  static bool joins(int64_t first, int64_t last, int64_t id) {
    return id > last && id - last <= std::max(kSpanGap, last - first + 1);
  }
  struct Span {
    int64_t day, first, last;
  };
  void add_to_span(int64_t day, int64_t id);
  void store_spans();
  void open(const CallRow& call);
  void count(const TransferRow& transfer);
  void finished(const CallRow& call, int64_t id);
  void store_pending();
  void bind(BoundValues& s, int first, int64_t id, const CallRow& call);
  void run(Statement& insert, BoundValues& values);
  void check_clock(const CallRow& call);

  Database& db_;
  int64_t log_id_;
  TransferSink& ids_;
  TallyBook& tallies_;
  Statement insert_one_, insert_batch_;
  BoundValues one_values_, batch_values_;
  std::optional<CallRow> open_;  // the latest call of this run
  // The call open before this run and what this run adds to it.
  std::optional<int64_t> resumed_;
  int64_t resumed_downloads_ = 0, resumed_uploads_ = 0;
  std::vector<CallRow> pending_;  // finished, to be stored
  std::vector<int64_t> pending_ids_;
  int64_t next_id_ = 1;  // the id of this run's next call (log order)
  int64_t open_id_ = 0;
  std::vector<Span> spans_;  // of this run, a day's spans in id order
  int32_t last_day_, last_time_;
  ClockNotes clock_;
  int64_t added_ = 0;
};

}  // namespace glean
