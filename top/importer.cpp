#include "top/importer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/dos/dos_path.h"
#include "common/dos/dos_text.h"
#include "common/dos/fixed_text.h"
#include "common/dos/unique_fd.h"
#include "common/log_rules/caller_lines.h"
#include "common/log_rules/classify.h"
#include "common/log_rules/log_line_reader.h"
#include "common/log_rules/transfers.h"
#include "common/process/signals.h"
#include "common/record/activity_log.h"
#include "common/record/node_config.h"
#include "common/record/node_records.h"
#include "top/call_sink.h"
#include "top/caller_state.h"
#include "top/known_transfers.h"
#include "top/line_dates.h"
#include "top/log_fingerprint.h"
#include "top/name_rules.h"
#include "top/sysop_names.h"
#include "top/sysop_set.h"
#include "top/transfer_numbers.h"
#include "top/transfer_queue.h"
#include "top/transfer_row.h"

namespace glean {
namespace {

struct FileStat {
  int64_t device = 0, inode = 0, size = 0, change_ns = 0;
};

FileStat file_stat(const struct stat& st) {
  return {static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino),
          static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// A log as the store remembers it.
struct LogRow {
  int64_t id = 0;
  FileStat stat;
  LogMark mark;
  int64_t lines = 0;
  std::string state;
  int64_t stopped_line = 0;
  // Its transfers lie between these byte offsets (a log put back to an
  // earlier copy keeps stored_to where it had been read before; a row that a
  // log went another way from starts where it did).
  int64_t start_at = 0, parent = 0, stored_to = 0;
};

std::vector<LogRow> logs_of(Database& db, std::string_view node) {
  Statement q(
      db,
      "SELECT id, device, inode, file_size, change_ns, read_to, lines, head_size, "
      "head_hash, tail_size, tail_hash, state, stopped_line, start_at, ifnull(parent_id, 0), "
      "stored_to, lead_hash FROM logs "
      "WHERE node = ?1 "
      "ORDER BY read_to DESC, id DESC");
  q.bind(1, node);
  std::vector<LogRow> rows;
  while (q.step()) {
    LogRow r;
    r.id = q.integer(0);
    r.stat = {q.integer(1), q.integer(2), q.integer(3), q.integer(4)};
    r.mark.offset = static_cast<uint64_t>(q.integer(5));
    r.lines = q.integer(6);
    r.mark.head_size = static_cast<uint64_t>(q.integer(7));
    r.mark.head_hash = static_cast<uint64_t>(q.integer(8));
    r.mark.tail_size = static_cast<uint64_t>(q.integer(9));
    r.mark.tail_hash = static_cast<uint64_t>(q.integer(10));
    r.state = std::string(q.blob(11));
    r.stopped_line = q.integer(12);
    r.start_at = q.integer(13);
    r.parent = q.integer(14);
    r.stored_to = q.integer(15);
    if (!q.is_null(16)) r.mark.lead_hash = static_cast<uint64_t>(q.integer(16));
    rows.push_back(std::move(r));
  }
  return rows;
}

// The stored log that `fd` continues: the one read furthest whose bytes it
// still holds.
const LogRow* continued_log(int fd, const FileStat& now, const std::vector<LogRow>& rows) {
  for (const LogRow& row : rows)
    if (static_cast<uint64_t>(now.size) >= row.mark.offset && log_matches(fd, row.mark))
      return &row;
  return nullptr;
}

// The stored rows that begin as `fd` does (and the one it continues): the
// candidates for the transfers it already has (known_transfers.h).
std::vector<LogSpan> candidates_of(int fd, const std::vector<LogRow>& rows,
                                   const LogRow* continued) {
  std::vector<LogSpan> spans;
  const std::optional<uint64_t> head = hash_file_range(fd, 0, kHeadBytes);
  for (const LogRow& row : rows)
    if (&row == continued || begins_as(fd, row.mark, head))
      spans.push_back({row.id, row.start_at, row.parent, row.stored_to});
  return spans;
}

// A new row of logs (its point, mark and state are set when the run ends);
// one that parted from `parent` at `start_at`, or a new log (0, 0).
int64_t add_log_row(Database& db, std::string_view node, const std::string& log_name,
                    const std::string& when, int64_t start_at, int64_t parent) {
  Statement add(db,
                "INSERT INTO logs (node, path, device, inode, file_size, change_ns, read_to, "
                "lines, head_size, head_hash, tail_size, tail_hash, state, stopped_line, "
                "first_import, last_import, start_at, parent_id, stored_to) VALUES (?1, ?2, 0, "
                "0, 0, 0, 0, 0, 0, 0, 0, 0, ?3, 0, ?4, ?4, ?5, ?6, 0)");
  add.bind(1, node).bind(2, log_name).bind_blob(3, encode_state(CallerState{})).bind(4, when);
  add.bind(5, start_at).bind(6, parent).run();
  return db.last_insert_id();
}

Failure stopped_problem(const std::string& log_name, int64_t line) {
  return {log_name, "line " + std::to_string(line) +
                        ": a sign-on without a connect speed; the import stops there"};
}

constexpr int64_t kSignalLookMask = 4095;  // a look at the signals every 4,096 lines

// One pass over the new part of a log, through the log rules. Each row is
// numbered as it is made (TransferNumbers): the storing thread, which stores
// and counts every row, is the busier of the two.
class LogPass {
 public:
  LogPass(TransferQueue& queue, CallerState& state, TransferNumbers& numbers)
      : queue_(queue), state_(state), numbers_(numbers) {}

  // Reads `fd` from `offset` (line `lines`) to its end. The point reached and
  // the state there cover whole lines only: a last line without its line end
  // is left for the next import, as if it had not been read.
  void read(int fd, uint64_t offset, int64_t lines);
  uint64_t read_to() const { return read_to_; }
  int64_t lines() const { return lines_; }
  int read_error() const { return error_; }
  // The line of a sign-on without a connect speed (the log rules stop there,
  // as gleanrol does); 0 when there was none.
  int64_t stopped_at() const { return stopped_at_; }

 private:
  void line(const LogLine& log_line);
  void transfer();
  void call();

  TransferQueue& queue_;
  CallerState& state_;
  TransferNumbers& numbers_;
  // The rows for the queue: those of whole lines, then from held_from_
  // (held_calls_ for the calls) on those of the line in hand.
  LogBatch out_;
  size_t held_from_ = 0, held_calls_ = 0;
  uint64_t read_to_ = 0;
  int64_t lines_ = 0;
  int64_t stopped_at_ = 0;
  int error_ = 0;
  uint64_t line_offset_ = 0;
  int64_t line_number_ = 0;
  std::string_view text_;
  // While the lines of a long line (pieces of 499) or an unfinished last line
  // are read: the state before them.
  std::optional<CallerState> before_;
};

void LogPass::read(int fd, uint64_t offset, int64_t lines) {
  read_to_ = offset;
  lines_ = lines;
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    error_ = errno;
    return;
  }
  DosLineReader reader(fd, DosLineReader::kDefaultBlock, signal_pending);
  LogLineReader log(reader);
  LogLine text;
  uint64_t start = 0;  // of the piece in hand, from offset
  // The log's line number, whichever piece of 499 of a long line is in hand.
  line_number_ = lines_ + 1;
  while (log.next(text)) {
    // A signal ends the pass between lines; the import is then rolled back.
    if ((line_number_ & kSignalLookMask) == 0 && signal_pending()) break;
    line_offset_ = offset + start;
    // A last line cut by an end-of-file byte is whole: gleanrol takes it.
    const bool whole = text.ends_line || reader.ended_at_end_of_file_byte();
    if (!whole && !before_) before_ = state_;
    if (stopped_at_ == 0) line(text);
    start = reader.consumed();
    if (!whole) continue;
    if (stopped_at_ != 0) {
      // The line the rules stopped at is left as if unread, pieces and all.
      if (before_) state_ = *before_;
      before_.reset();
      out_.transfers.resize(held_from_);
      out_.calls.resize(held_calls_);
    }
    before_.reset();
    held_from_ = out_.transfers.size();
    held_calls_ = out_.calls.size();
    if (held_from_ >= TransferQueue::kBatch || held_calls_ >= TransferQueue::kBatch) {
      if (!queue_.push(std::move(out_))) return;  // the store gave up
      out_ = LogBatch{};
      out_.transfers.reserve(TransferQueue::kBatch);
      held_from_ = held_calls_ = 0;
    }
    if (stopped_at_ != 0) break;
    read_to_ = offset + start;
    lines_ = line_number_++;
  }
  error_ = reader.error();
  if (before_) state_ = *before_;  // an unfinished line: as if unread
  out_.transfers.resize(held_from_);
  out_.calls.resize(held_calls_);
  if (!out_.transfers.empty() || !out_.calls.empty()) queue_.push(std::move(out_));
}

void LogPass::line(const LogLine& log_line) {
  const std::string_view text = log_line.text.text();
  text_ = text;
  switch (log_line.kind) {
    case LineKind::other:
      if (auto day = board_line_date(text)) state_.last_date = day;
      return;
    case LineKind::sign_on: {
      // The state stays as before a line the rules cannot take.
      TransferRecord next = state_.record;
      if (parse_sign_on(text, next) == SignOn::unknown_speed) {
        stopped_at_ = line_number_;
        return;
      }
      state_.record = next;
      if (auto day = sign_on_date(text)) state_.last_date = day;
      state_.signed_on = true;
      state_.caller_date = state_.last_date;
      return call();
    }
    case LineKind::connection: return parse_connection(text, state_.record);
    case LineKind::download:
      if (parse_download(text, state_.record)) transfer();
      return;
    case LineKind::upload: parse_upload(text, state_.record); return transfer();
  }
}

void LogPass::call() {
  CallRow& row = out_.calls.emplace_back();
  fill_call_row(row, state_, text_);
  row.line = line_number_;
  row.byte_offset = static_cast<int64_t>(line_offset_);
  numbers_.take_call(row);
}

void LogPass::transfer() {
  TransferRow& row = out_.transfers.emplace_back();
  fill_transfer_row(row, state_, text_);
  row.line = line_number_;
  row.byte_offset = static_cast<int64_t>(line_offset_);
  numbers_.take(row);
}

// Leaves out of `batch` the transfers the store has already, and the calls
// that lie within what it has of the log.
// Runs `pass` over `fd` from `offset` (line `lines`) in a thread of its own
// while `take` stores each batch in this one, so the two costs overlap; a
// failure of the store stops the pass, and one of the pass is thrown here.
template <class Take>
void read_in_batches(LogPass& pass, TransferQueue& queue, int fd, uint64_t offset, int64_t lines,
                     Take take) {
  std::exception_ptr pass_failure;
  {
    std::jthread reading([&] {
      try {
        pass.read(fd, offset, lines);
      } catch (...) {
        pass_failure = std::current_exception();
      }
      queue.finish();
    });
    try {
      LogBatch batch;
      while (queue.pop(batch)) take(batch);
    } catch (...) {
      queue.cancel();  // the pass stops; the thread is joined on the way out
      throw;
    }
  }
  if (pass_failure) std::rethrow_exception(pass_failure);
}

void drop_known(LogBatch& batch, KnownTransfers& known) {
  std::erase_if(batch.transfers, [&known](const TransferRow& t) { return known.known(t); });
  const int64_t stored_to = known.stored_to();
  std::erase_if(batch.calls, [stored_to](const CallRow& c) { return c.byte_offset < stored_to; });
}

}  // namespace

Status read_node_record(std::string_view node, NodeConfig& config) {
  const ReadNodeFile record = read_node_config(node, config);
  if (record.ok()) return {};
  Failure failure{record.name, "cannot read the node record", record.error};
  if (record.error == ENOENT)
    failure.fix = "the records here: " + record_names_text(node_records_here());
  return failure;
}

ImportResult import_node(Database& db, std::string_view node) {
  ImportResult result;
  result.node = std::string(node);
  NodeConfig config{};
  if (Status read = read_node_record(node, config); !read) {
    result.failure = read.failure();
    return result;
  }
  // Regular files only: a FIFO would hold the import (and the nodes after
  // it) until something writes to it, and a device has no end.
  OpenedLog log = open_activity_log(config, node, LogFiles::regular);
  const std::string& log_name = log.name;
  if (!log.ok()) {
    result.failure = Failure{log_name, "cannot open the activity log: " + log.problem()};
    return result;
  }
  const FileStat now = file_stat(log.st);

  // Nothing new (the log as it was when last read): a look without the
  // write lock, and the log is not read.
  for (const LogRow& row : logs_of(db, node)) {
    if (row.stat.device == now.device && row.stat.inode == now.inode && row.stat.size == now.size &&
        row.stat.change_ns == now.change_ns && log_matches(log.fd.get(), row.mark)) {
      result.unchanged = true;
      if (row.stopped_line) result.failure = stopped_problem(log_name, row.stopped_line);
      return result;
    }
  }

  WriteTransaction tx(db);
  const std::vector<LogRow> rows = logs_of(db, node);
  const LogRow* from = continued_log(log.fd.get(), now, rows);
  CallerState state;
  if (from && !decode_state(from->state, state))
    throw StoreError({db.path(), "the stored state of " + log_name + " is damaged"});
  // A log that continues none is read from its start: an earlier copy of a
  // stored one (its beginning matches) is that log, and what it shares with
  // it is not stored again.
  const uint64_t read_from = from ? from->mark.offset : 0;
  const int64_t lines_before = from ? from->lines : 0;
  KnownTransfers known(db, candidates_of(log.fd.get(), rows, from),
                       static_cast<int64_t>(read_from));
  const std::string when = utc_now();
  // The row the new transfers go to, known at the first of them.
  std::optional<int64_t> owner;
  const auto owner_row = [&] {
    if (owner) return *owner;
    if (const std::optional<int64_t> in = known.row())
      owner = in;
    else if (known.parted_at() >= 0)
      owner = add_log_row(db, node, log_name, when, known.parted_at(), known.parted_from());
    else {
      result.new_log = true;
      owner = add_log_row(db, node, log_name, when, 0, 0);
    }
    return *owner;
  };

  // The SysOps of the records here mark the callers that the boards leave out.
  const SysopSet sysops = make_sysop_set(sysop_names());
  sync_sysop_set(db, sysops);
  TransferSink sink(db, 0, node);
  TallyBook tallies;
  CallSink calls(db, 0, sink, tallies, state);
  TransferQueue queue;
  // The hidden callers' transfers are tallied by caller too (tallies.h).
  const NameRules names = stored_name_rules(db);
  TransferNumbers numbers(sysops, &names);
  LogPass pass(queue, state, numbers);
  read_in_batches(pass, queue, log.fd.get(), read_from, lines_before, [&](LogBatch& batch) {
    drop_known(batch, known);
    if (batch.transfers.empty() && batch.calls.empty()) return;
    const int64_t to = owner_row();
    sink.set_log(to);
    calls.set_log(to);
    sink.add(batch.transfers);
    calls.add(batch.calls, batch.transfers);
    // Counted here, not in the pass: the storing thread waits for the
    // reading one otherwise.
    count_transfers(tallies, batch.transfers);
    // The tallies kept per day go to the store when they hold many days
    // (the calls' callers get their ids first).
    if (tallies.holds_many_days()) {
      calls.store_finished();
      sink.store_day_tallies(tallies);
    }
  });
  // Stopped part way: nothing of this node is kept (the transaction rolls back).
  if (signal_pending()) throw StoreError({log_name, "the import was stopped by a signal"});
  known.finish(static_cast<int64_t>(pass.read_to()));
  const int64_t log_row = owner_row();
  calls.set_log(log_row);
  // The calls first: the tallies name their callers by the ids they got.
  calls.finish(state);
  sink.finish(tallies);
  result.calls_added = calls.added();
  if (calls.clock().any())
    result.clock_note = log_name + ": the board's clock: " + calls.clock().text();
  if (pass.read_error())
    result.failure = Failure{log_name, "cannot read the activity log", pass.read_error()};
  else if (pass.stopped_at())
    result.failure = stopped_problem(log_name, pass.stopped_at());
  const std::optional<LogMark> mark = mark_log(log.fd.get(), pass.read_to());
  if (!mark) throw StoreError({log_name, "cannot read the activity log again to mark it"});

  Statement update(
      db,
      "UPDATE logs SET path = ?2, device = ?3, inode = ?4, file_size = ?5, "
      "change_ns = ?6, read_to = ?7, lines = ?8, head_size = ?9, head_hash = ?10, "
      "tail_size = ?11, tail_hash = ?12, state = ?13, last_import = ?14, stopped_line = ?15, "
      "stored_to = max(stored_to, ?7), lead_hash = ?16 WHERE id = ?1");
  update.bind(1, log_row).bind(2, log_name).bind(3, now.device).bind(4, now.inode);
  update.bind(5, now.size).bind(6, now.change_ns);
  update.bind(7, static_cast<int64_t>(mark->offset)).bind(8, pass.lines());
  update.bind(9, static_cast<int64_t>(mark->head_size))
      .bind(10, static_cast<int64_t>(mark->head_hash));
  update.bind(11, static_cast<int64_t>(mark->tail_size))
      .bind(12, static_cast<int64_t>(mark->tail_hash));
  update.bind_blob(13, encode_state(state)).bind(14, when).bind(15, pass.stopped_at());
  update.bind(16, static_cast<int64_t>(*mark->lead_hash)).run();
  tx.commit();
  result.added = sink.added();
  return result;
}

bool recover_calls(Database& db, int64_t log_id) {
  Statement q(db,
              "SELECT node, path, read_to, lines, head_size, head_hash, tail_size, tail_hash, "
              "state, lead_hash FROM logs WHERE id = ?1");
  q.bind(1, log_id);
  if (!q.step()) return false;
  const std::string node(q.text(0));
  LogMark mark;
  mark.offset = static_cast<uint64_t>(q.integer(2));
  mark.head_size = static_cast<uint64_t>(q.integer(4));
  mark.head_hash = static_cast<uint64_t>(q.integer(5));
  mark.tail_size = static_cast<uint64_t>(q.integer(6));
  mark.tail_hash = static_cast<uint64_t>(q.integer(7));
  if (!q.is_null(9)) mark.lead_hash = static_cast<uint64_t>(q.integer(9));
  CallerState stored;
  if (!decode_state(q.blob(8), stored)) return false;
  // Regular files only, never waiting for one (a FIFO, a device).
  const UniqueFd fd(::open(std::string(q.text(1)).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st;
  if (!fd.is_open() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) < mark.offset || !log_matches(fd.get(), mark))
    return false;
  const int64_t read_to = static_cast<int64_t>(mark.offset);

  // The calls up to the read point, through the pass an import makes; the
  // transfers are stored already and only counted for their calls.
  const SysopSet sysops = stored_sysop_set(db);
  TransferSink ids(db, log_id, node);
  TallyBook tallies;
  CallSink calls(db, log_id, ids, tallies, CallerState{});
  TransferQueue queue;
  TransferNumbers numbers(sysops);
  CallerState state;
  LogPass pass(queue, state, numbers);
  read_in_batches(pass, queue, fd.get(), 0, 0, [&](LogBatch& batch) {
    std::erase_if(batch.transfers,
                  [read_to](const TransferRow& t) { return t.byte_offset >= read_to; });
    std::erase_if(batch.calls, [read_to](const CallRow& c) { return c.byte_offset >= read_to; });
    calls.add(batch.calls, batch.transfers);
  });
  if (pass.read_error()) return false;
  calls.finish(stored);
  ids.finish(tallies);
  Statement update(db, "UPDATE logs SET state = ?2 WHERE id = ?1");
  update.bind(1, log_id).bind_blob(2, encode_state(stored)).run();
  return true;
}

}  // namespace glean
