#pragma once
// Hands the transfers of a log pass to the store in batches: the pass reads
// and parses the log in a thread of its own while the store takes the
// batches before it, so the two costs overlap instead of adding up. Bounded,
// so a long log is never held in memory whole.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "top/call_row.h"
#include "top/transfer_row.h"

namespace glean {

// The rows of whole lines of a log, in log order each.
struct LogBatch {
  std::vector<TransferRow> transfers;
  std::vector<CallRow> calls;
};

class TransferQueue {
 public:
  static constexpr size_t kBatch = 512;      // transfers (or calls) a batch
  static constexpr size_t kMaxBatches = 16;  // waiting at most

  // The pass: hands over a batch, waiting while the queue is full. False
  // when the store gave up (the pass should stop).
  bool push(LogBatch&& batch) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return cancelled_ || batches_.size() < kMaxBatches; });
    if (cancelled_) return false;
    batches_.push_back(std::move(batch));
    changed_.notify_all();
    return true;
  }
  // The pass: nothing more comes.
  void finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  }
  // The store: the next batch; false once the pass has finished and every
  // batch was taken.
  bool pop(LogBatch& batch) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return finished_ || !batches_.empty(); });
    if (batches_.empty()) return false;
    batch = std::move(batches_.front());
    batches_.pop_front();
    changed_.notify_all();
    return true;
  }
  // The store failed: the pass stops at its next batch.
  void cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<LogBatch> batches_;
  bool finished_ = false, cancelled_ = false;
};

}  // namespace glean
