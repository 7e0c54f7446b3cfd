#pragma once
// The outputs of the finished transfers, made by a second thread while the
// log is processed on: the run hands over a copy of each transfer's record,
// in batches, and the thread writes the batch's import lines, hands them to
// the kernel, and then writes the detail lines (and the page breaks) of the
// transfers whose import lines reached the file, in the same order and
// through the same ReportPages as the run's own thread would have. A
// transfer whose import line the file did not take is lost: it gets no
// report entry, and the run is told (take_lost()). On a machine with a
// second core all the output then costs the run's thread little more than a
// copy of the record.
//
// The import writer and ReportPages are used by one thread at a time: the
// worker between the first add() and the next drain(), the run's thread
// otherwise. drain() (and the destructor) wait until every transfer handed
// over has its outputs. The worker takes no signals; they stay with the run's
// thread, which drains before it finishes or closes the files.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "common/dos_text.h"
#include "processor/report_pages.h"
#include "processor/transfer_record.h"

namespace glean {

class TransferOutputs {
 public:
  // Without a thread (none can be made, or no room for the batches), the run's
  // thread writes each batch (or each transfer) itself.
  TransferOutputs(DosLineWriter& import, ReportPages& pages);
  ~TransferOutputs();
  TransferOutputs(const TransferOutputs&) = delete;
  TransferOutputs& operator=(const TransferOutputs&) = delete;

  // One finished transfer (a copy of its record is taken).
  void add(const TransferRecord& record);
  // Returns when every transfer added so far has its import line in the file
  // (or lost) and its detail line written. What writing threw in the worker
  // (no memory) is thrown here, or by the next add(); the worker writes
  // nothing after it.
  void drain();
  // The transfers found lost since the last call.
  uint64_t take_lost();

 private:
  // Transfers per hand-over. A hand-over that finds the other thread asleep
  // wakes it, which costs far more than the copies (measured: 1,024 took a
  // fifth longer on a busy log than 4,096, 8,192 no less); the two batches
  // (about 1.1 MB) keep the run's memory small.
  static constexpr size_t kBatch = 4096;
  struct Batch {
    TransferRecord records[kBatch];
    size_t count = 0;
  };

  bool start();      // the batches and the worker
  void hand_over();  // the filling batch to the worker (after its last one)
  void serve();
  // The import lines of `records`, then their detail lines once the lines
  // are in the file.
  void write(const TransferRecord* records, size_t count, uint64_t* line_ends);
  bool put_import_line(const TransferRecord& record);

  DosLineWriter& import_;
  ReportPages& pages_;
  std::unique_ptr<Batch> filling_, spare_;
  // Where each import line of the batch in hand ends in the writer's
  // accepted bytes. The worker's own.
  std::unique_ptr<uint64_t[]> line_ends_;
  std::atomic<uint64_t> lost_{0};
  uint64_t lost_told_ = 0;  // the run's thread's own
  std::mutex mutex_;
  std::condition_variable changed_;
  Batch* in_flight_ = nullptr;  // the batch the worker writes, or none
  std::exception_ptr failure_;  // what the worker threw, thrown on here
  bool broken_ = false;         // the worker threw: it writes no more
  bool started_ = false;        // start() was called
  bool first_handed_ = false;   // the first transfer was handed over
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace glean
