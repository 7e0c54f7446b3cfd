#include "processor/transfer_outputs.h"

#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "common/log_rules/transfers.h"

namespace glean {
namespace {

// An import line the writer refused.
constexpr uint64_t kNotTaken = UINT64_MAX;

}  // namespace

TransferOutputs::TransferOutputs(DosLineWriter& import, ReportPages& pages)
    : import_(import), pages_(pages) {}

// At the first transfer: nothing is allocated or started for a run without
// transfers, and a failure here is the run's own (inside its error handling).
bool TransferOutputs::start() {
  started_ = true;
  try {
    // Zeroed: a search of a batch's last line reads the bytes behind it.
    batches_.reset(new Batch[kBatches]());
    line_ends_.reset(new uint64_t[kBatch]);
  } catch (const std::bad_alloc&) {
    batches_.reset();
    return false;  // no room for the batches: add() writes each transfer itself
  }
  filling_ = &batches_[0];
  // Every signal blocked in the worker: the run's own thread handles them.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    thread_ = std::thread(&TransferOutputs::serve, this);
  } catch (const std::system_error&) {
    // No thread: each batch is written by the run's thread when full.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread_.joinable();
}

TransferOutputs::~TransferOutputs() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return written_ == handed_; });
    stop_ = true;
  }
  work_.notify_one();
  thread_.join();
}

void TransferOutputs::add(const TransferRecord& record, Line kind, std::string_view line) {
  if (!started_) start();
  const bool blank_rate = std::exchange(blank_rate_, false);
  if (!filling_) {
    TransferRecord whole = record;
    carry_rate(whole, blank_rate, take_rate(whole, kind, line));
    uint64_t line_end;
    write(&whole, 1, &line_end);
    return;
  }
  if (filling_->lines_used + line.size() > kLineRoom) hand_over();
  Batch& batch = *filling_;
  std::memcpy(batch.lines + batch.lines_used, line.data(), line.size());
  batch.items[batch.count] = {static_cast<uint32_t>(batch.lines_used),
                              static_cast<uint16_t>(line.size()), kind, blank_rate, false};
  batch.lines_used += line.size();
  batch.records[batch.count++] = record;
  // The first import line goes to the file at once (a file that takes no
  // data is found out at once, and a log that stalls has it written).
  if (filling_->count == kBatch || !first_handed_) {
    first_handed_ = true;
    hand_over();
  }
}

uint64_t TransferOutputs::take_lost() {
  const uint64_t lost = lost_.load(std::memory_order_relaxed);
  return lost - std::exchange(lost_told_, lost);
}

void TransferOutputs::hand_over() {
  if (!thread_.joinable()) {
    write_batch(*filling_);
    filling_->count = 0;
    filling_->lines_used = 0;
    filling_->rates_taken = false;
    return;
  }
  bool behind;
  {
    std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    behind = handed_ - written_ >= kBatches - 1;
  }
  // The worker is behind (the run's thread would soon wait for room): the
  // lines' rates are taken here, where the time would be waited away.
  if (behind) take_rates(*filling_);
  uint64_t next;
  {
    std::unique_lock lock(mutex_);
    next = ++handed_;
    work_.notify_one();
    // The next batch of the ring is free once the worker has written it.
    room_.wait(lock, [this] { return handed_ - written_ < kBatches; });
  }
  filling_ = &batches_[next % kBatches];
  filling_->count = 0;
  filling_->lines_used = 0;
  filling_->rates_taken = false;
}

void TransferOutputs::drain() {
  if (!filling_) return;
  if (filling_->count > 0) hand_over();
  if (!thread_.joinable()) return;
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this] { return written_ == handed_; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TransferOutputs::write_batch(Batch& batch) {
  if (!batch.rates_taken) take_rates(batch);
  for (size_t i = 0; i < batch.count; ++i)
    carry_rate(batch.records[i], batch.items[i].blank_rate, batch.items[i].rate_given);
  write(batch.records, batch.count, line_ends_.get());
}

bool TransferOutputs::take_rate(TransferRecord& record, Line kind, std::string_view line) {
  // A batch's lines lie one after another in its room, which keeps
  // PaddedLine::kRoom bytes behind the last: each is a padded line.
  if (kind == Line::download) return take_download_rate(PaddedLine(line), record);
  take_upload_rate(PaddedLine(line), record);
  return true;
}

void TransferOutputs::carry_rate(TransferRecord& record, bool blank_rate, bool rate_given) {
  if (blank_rate) cps_.blank();
  if (rate_given)
    cps_ = record.cps;
  else
    record.cps = cps_;
}

void TransferOutputs::take_rates(Batch& batch) {
  for (size_t i = 0; i < batch.count; ++i) {
    Batch::Item& item = batch.items[i];
    item.rate_given = take_rate(batch.records[i], item.kind,
                                std::string_view(batch.lines + item.line_at, item.line_size));
  }
  batch.rates_taken = true;
}

// The import line of `record`, made in the writer's buffer. The fields come
// from log lines: no LF but the one that ends the line (not taken: the
// writer ends it in CR LF).
bool TransferOutputs::put_import_line(const TransferRecord& record) {
  if (char* room = import_.line_room(kImportLineMax))
    return import_.commit_line(build_import_line(record, room) - 1);
  char line[kImportLineMax];
  const size_t size = build_import_line(record, line);
  return import_.write_line(std::string_view(line, size - 1));
}

// Each import line is one line of the writer (whole in the file, as one
// write of the kernel); the batch's lines go to the kernel together, and only then is
// it known which are in the file.
void TransferOutputs::write(const TransferRecord* records, size_t count, uint64_t* line_ends) {
  for (size_t i = 0; i < count; ++i)
    line_ends[i] = put_import_line(records[i]) ? import_.accepted() : kNotTaken;
  import_.flush();
  // After the flush every line taken is in the file, unless the writer failed.
  const uint64_t in_file = import_.in_file();
  uint64_t lost = 0;
  for (size_t i = 0; i < count; ++i) {
    if (line_ends[i] > in_file) {
      ++lost;
      continue;
    }
    // A copy of its own: the record handed over is only read here.
    TransferRecord report = records[i];
    pages_.write_detail_line(report);
  }
  if (lost) lost_.fetch_add(lost, std::memory_order_relaxed);
}

void TransferOutputs::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stop_ || written_ < handed_; });
    if (written_ == handed_) return;  // stopped, every batch written
    Batch& batch = batches_[written_ % kBatches];
    const bool failed = failure_ != nullptr || broken_;
    lock.unlock();
    std::exception_ptr failure;
    if (!failed) {
      try {
        write_batch(batch);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    lock.lock();
    if (failure) {
      failure_ = failure;
      broken_ = true;
    }
    ++written_;
    room_.notify_one();
  }
}

}  // namespace glean
