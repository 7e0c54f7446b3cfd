#include "processor/detail_lines_behind.h"

#include <pthread.h>
#include <signal.h>

#include <new>
#include <system_error>
#include <utility>

namespace glean {

DetailLinesBehind::DetailLinesBehind(ReportPages& pages) : pages_(pages) {}

// At the first record: nothing is allocated or started for a run without
// transfers, and a failure here is the run's own (inside its error handling).
bool DetailLinesBehind::start() {
  started_ = true;
  try {
    filling_.reset(new Batch);
    spare_.reset(new Batch);
  } catch (const std::bad_alloc&) {
    filling_.reset();
    spare_.reset();
    return false;  // no room for the batches: add() writes each line itself
  }
  // Every signal blocked in the worker: the run's own thread handles them.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    thread_ = std::thread(&DetailLinesBehind::serve, this);
  } catch (const std::system_error&) {
    // No thread: add() writes each line itself.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread_.joinable();
}

DetailLinesBehind::~DetailLinesBehind() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return in_flight_ == nullptr; });
  }
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void DetailLinesBehind::add(const TransferRecord& report) {
  if (!started_) start();
  if (!thread_.joinable()) {
    TransferRecord copy = report;
    pages_.write_detail_line(copy);
    return;
  }
  filling_->records[filling_->count++] = report;
  if (filling_->count == kBatch) hand_over();
}

void DetailLinesBehind::hand_over() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return in_flight_ == nullptr; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    in_flight_ = filling_.get();
  }
  changed_.notify_all();
  std::swap(filling_, spare_);
  filling_->count = 0;
}

void DetailLinesBehind::drain() {
  if (!thread_.joinable()) return;
  if (filling_->count > 0) hand_over();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return in_flight_ == nullptr; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void DetailLinesBehind::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || in_flight_ != nullptr; });
    if (in_flight_ == nullptr) return;
    Batch* batch = in_flight_;
    const bool failed = failure_ != nullptr || broken_;
    lock.unlock();
    std::exception_ptr failure;
    if (!failed) {
      try {
        for (size_t i = 0; i < batch->count; ++i) {
          // A copy of its own: the batch is only read here, so its memory
          // need not travel back from this core when the run's thread fills
          // it again.
          TransferRecord report = batch->records[i];
          pages_.write_detail_line(report);
        }
      } catch (...) {
        failure = std::current_exception();
      }
    }
    lock.lock();
    if (failure) {
      failure_ = failure;
      broken_ = true;
    }
    in_flight_ = nullptr;
    changed_.notify_all();
  }
}

}  // namespace glean
