/*
 * Turns one run's numbered calls and transfers into rows of call_rows, counts per day and spans of
 * ids per day. A call is opened at its sign-on, collects the transfers after it, and is finished
 * by the next sign-on or by finish. Finished calls wait in a pending list and are written in
 * batches, while their tallies are counted at once. What comes before the run's first sign-on goes
 * to the call an earlier run left open, so finish has to come after the last add.
 */
#include "top/call_sink.h"

#include "top/day_tallies.h"

namespace glean {
namespace {

// OR FAIL: values_rows.
std::string insert_sql(size_t rows) {
  // These 13 names have to agree with kColumns and with the order in which bind fills a row.
  return "INSERT OR FAIL INTO call_rows (id, day, time, log_id, byte_offset, line, caller_id, "
         "place_id, security_id, connect_speed_id, local, downloads, uploads) VALUES " +
         values_rows(13, rows);
}

void add_count(std::string& text, int64_t n, const char* one, const char* many) {
  if (n == 0) return;
  if (!text.empty()) text += ", ";
  text += std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string ClockNotes::text() const {
  std::string text;
  add_count(text, date_back, "sign-on dated before the one before it",
            "sign-ons dated before the one before them");
  add_count(text, time_back, "sign-on at an earlier time than the one before it on the same date",
            "sign-ons at an earlier time than the one before them on the same date");
  add_count(text, past_day, "sign-on at a time past 23:59 (kept without a time)",
            "sign-ons at a time past 23:59 (kept without a time)");
  return text;
}

CallSink::CallSink(Database& db, int64_t log_id, TransferSink& ids, TallyBook& tallies,
                   const CallerState& start)
    : db_(db),
      log_id_(log_id),
      ids_(ids),
      tallies_(tallies),
      insert_one_(db, insert_sql(1).c_str()),
      insert_batch_(db, insert_sql(kBatch).c_str()),
      one_values_(insert_one_.get(), kColumns),
      batch_values_(insert_batch_.get(), kBatch * kColumns),
      resumed_(start.open_call),
      last_day_(start.last_call_day),
      last_time_(start.last_call_time) {
  // Numbered here, in log order, so a day's calls are known as spans of ids.
  Statement last(db, "SELECT ifnull(max(id), 0) FROM call_rows");
  // An empty table gives 0, so the first id is 1.
  if (last.step()) next_id_ = last.integer(0) + 1;
}

void CallSink::add_to_span(int64_t day, int64_t id) {
  // Searched from the newest span, and only the day's latest one is tried. With a span of ids 10
  // to 12, id 28 still joins (a gap of 16), while 29 starts a second span for the day.
  for (auto it = spans_.rbegin(); it != spans_.rend(); ++it)
    if (it->day == day) {
      if (joins(it->first, it->last, id)) {
        it->last = id;
        return;
      }
      break;
    }
  spans_.push_back({day, id, id});
}

void CallSink::check_clock(const CallRow& call) {
  if (call.time_past_day) ++clock_.past_day;
  if (!call.date) return;
  // A last day of -1 means there is nothing to compare with yet. An undated call has returned
  // above, so the next dated one is compared with the dated call before it.
  if (last_day_ >= 0 && *call.date < last_day_)
    ++clock_.date_back;
  else if (*call.date == last_day_ && call.time >= 0 && last_time_ >= 0 && call.time < last_time_)
    ++clock_.time_back;
  last_day_ = *call.date;
  // A call without a time stores -1 here, which keeps the next call of that date from being
  // compared by time.
  last_time_ = call.time;
}

void CallSink::open(const CallRow& call) {
  check_clock(call);
  // The transfers of a call are complete only when the next sign-on arrives, so the earlier call
  // is finished here and not when it was opened.
  if (open_) {
    finished(*open_, open_id_);
    if (pending_.size() == kBatch) store_pending();
  }
  open_ = call;
  // The id is taken at the sign-on, before the call is stored, so ids follow log order and finish
  // can name the open call in the state.
  open_id_ = next_id_++;
  add_to_span(call_day(call), open_id_);
}

void CallSink::finished(const CallRow& call, int64_t id) {
  pending_.push_back(call);
  pending_ids_.push_back(id);
  const int64_t day = call_day(call);
  tallies_.add(kCallsByCallerTally, call.caller_ref, day, call.local, call.sysop, 1, call.downloads,
               call.uploads);
  // HH * 100 + MM divided by 100 gives the hour: 2359 becomes 23. Without the test, -1 / 100 would
  // be 0 and count the call at midnight. The hour tallies take no transfers, hence the two zeros.
  tallies_.add(kCallsByCallerAndHourTally,
               caller_hour_item(call.caller_ref, call.time < 0 ? kNoHour : call.time / 100), day,
               call.local, call.sysop, 1, 0, 0);
  tallies_.add(kCallsByHourTally, call.time < 0 ? kNoHour : call.time / 100, day, call.local,
               call.sysop, 1, 0, 0);
}

void CallSink::count(const TransferRow& transfer) {
  const bool down = transfer.direction() == "D";
  // Before this run's first sign-on, transfers belong to the call left open earlier. Its row is
  // already stored, so they are summed apart for finish to add. With neither call, the transfer
  // counts for none.
  if (open_) {
    ++(down ? open_->downloads : open_->uploads);
  } else if (resumed_) {
    ++(down ? resumed_downloads_ : resumed_uploads_);
  }
}

void CallSink::add(const std::vector<CallRow>& calls, const std::vector<TransferRow>& transfers) {
  // Both in log order: merged by where their lines start.
  size_t c = 0;
  for (const TransferRow& transfer : transfers) {
    // Opens the calls whose lines start before this transfer. With calls at bytes 100 and 500 and
    // transfers at 200 and 600, the order is open, count, open, count.
    for (; c < calls.size() && calls[c].byte_offset < transfer.byte_offset; ++c) open(calls[c]);
    count(transfer);
  }
  // Sign-ons after the batch's last transfer still have to be opened; the last of them stays open
  // for the next batch.
  for (; c < calls.size(); ++c) open(calls[c]);
}

void CallSink::bind(BoundValues& s, int first, int64_t id, const CallRow& call) {
  s.integer(first, id);
  // `first` is the row's first parameter, counted from 1: in the batch statement row 0 starts at 1
  // and row 1 at 14.
  s.integer(first + 1, call_day(call));
  s.integer(first + 2, call.time);
  s.integer(first + 3, log_id_);
  s.integer(first + 4, call.byte_offset);
  s.integer(first + 5, call.line);
  s.integer(first + 6,
            ids_.caller_id(call.caller_ref, call.first_name(), call.last_name(), call.sysop));
  s.integer(first + 7, ids_.word_id(call.place_ref, call.place.view()));
  s.integer(first + 8, ids_.word_id(call.security_ref, call.security()));
  s.integer(first + 9, ids_.word_id(call.speed_ref, call.connect_speed()));
  s.integer(first + 10, call.local);
  s.integer(first + 11, call.downloads);
  s.integer(first + 12, call.uploads);
}

void CallSink::run(Statement& insert, BoundValues& values) {
  if (!values.all_bound()) db_.fail("bind");
  insert.run();
}

void CallSink::store_pending() {
  size_t i = 0;
  // Full groups of 64 go through the batch statement and the rest row by row: 20 calls left at the
  // end of a run make 20 single inserts.
  for (; i + kBatch <= pending_.size(); i += kBatch) {
    for (size_t j = 0; j < kBatch; ++j)
      bind(batch_values_, static_cast<int>(j) * kColumns + 1, pending_ids_[i + j], pending_[i + j]);
    run(insert_batch_, batch_values_);
  }
  for (; i < pending_.size(); ++i) {
    bind(one_values_, 1, pending_ids_[i], pending_[i]);
    run(insert_one_, one_values_);
  }
  ids_.store_names();  // the words the calls were given ids for
  added_ += static_cast<int64_t>(pending_.size());
  pending_.clear();
  pending_ids_.clear();
}

void CallSink::store_spans() {
  // A span that joins the day's last stored one extends it (the next import
  // of a log, or another node's, on the same day).
  Statement last(db_,
                 "SELECT first_id, last_id FROM call_spans WHERE day = ?1 ORDER BY first_id DESC "
                 "LIMIT 1");
  Statement extend(db_, "UPDATE call_spans SET last_id = ?3 WHERE day = ?1 AND first_id = ?2");
  Statement add(db_, "INSERT INTO call_spans (day, first_id, last_id) VALUES (?1, ?2, ?3)");
  for (const Span& span : spans_) {
    last.bind(1, span.day);
    const bool near = last.step() && joins(last.integer(0), last.integer(1), span.first);
    // Read before the reset, which ends the row it comes from; the reset also frees the statement
    // for the next span.
    const int64_t first = near ? last.integer(0) : 0;
    last.reset();
    if (near)
      extend.bind(1, span.day).bind(2, first).bind(3, span.last).run();
    else
      add.bind(1, span.day).bind(2, span.first).bind(3, span.last).run();
  }
}

void CallSink::finish(CallerState& state) {
  // Without a sign-on in this run, the open call in `state` is left as it is.
  if (open_) {
    finished(*open_, open_id_);
    state.open_call = open_id_;
  }
  store_pending();
  store_spans();
  if (resumed_ && (resumed_downloads_ || resumed_uploads_)) {
    Statement more(db_,
                   "UPDATE call_rows SET downloads = downloads + ?1, uploads = uploads + ?2 "
                   "WHERE id = ?3");
    more.bind(1, resumed_downloads_).bind(2, resumed_uploads_).bind(3, *resumed_).run();
    // And to its day's tally by caller, which counted it when it was stored.
    Statement key(
        db_,
        "SELECT k.caller_id, k.day, l.node, k.local, c.sysop FROM call_rows k JOIN logs l "
        "ON l.id = k.log_id JOIN callers c ON c.id = k.caller_id WHERE k.id = ?1");
    key.bind(1, *resumed_);
    if (key.step()) {
      // The zero is the number of calls: only the transfers are added, or the resumed call would
      // count twice.
      const DayCount more{key.integer(0),     key.integer(3) != 0, key.integer(4) != 0, 0,
                          resumed_downloads_, resumed_uploads_};
      DayTallyWriter(db_).add(kCallsByCallerTally, key.integer(1), key.text(2), {more});
    }
  }
  state.last_call_day = last_day_;
  state.last_call_time = last_time_;
}

}  // namespace glean
