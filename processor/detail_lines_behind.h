#pragma once
// The detail lines of the display files, made by a second thread while the
// log is processed on: the run hands over a copy of each transfer's report
// record, in batches, and the thread formats and writes the detail lines (and
// the page breaks) in the same order, through the same ReportPages, as the
// run's own thread would have. On a machine with a second core the display
// files then cost the run's thread little more than a copy of the record.
//
// ReportPages is used by one thread at a time: the worker between the first
// add() and the next drain(), the run's thread otherwise. drain() (and the
// destructor) wait until every record handed over has its detail line. The
// worker takes no signals; they stay with the run's thread, which drains
// before it finishes or closes the pages.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "processor/report_pages.h"
#include "processor/transfer_record.h"

namespace glean {

class DetailLinesBehind {
 public:
  // Without a thread (none can be made, or no room for the batches), add()
  // writes the line itself.
  explicit DetailLinesBehind(ReportPages& pages);
  ~DetailLinesBehind();
  DetailLinesBehind(const DetailLinesBehind&) = delete;
  DetailLinesBehind& operator=(const DetailLinesBehind&) = delete;

  // One transfer's report record (a copy is taken).
  void add(const TransferRecord& report);
  // Returns when every record added so far has its detail line written. What
  // writing a line threw in the worker (no memory) is thrown here, or by the
  // next add(); the worker writes nothing after it.
  void drain();

 private:
  // Records per hand-over: few enough wake-ups of the worker to cost nothing.
  static constexpr size_t kBatch = 1024;
  struct Batch {
    TransferRecord records[kBatch];
    size_t count = 0;
  };

  bool start();      // the batches and the worker
  void hand_over();  // the filling batch to the worker (after its last one)
  void serve();

  ReportPages& pages_;
  std::unique_ptr<Batch> filling_, spare_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Batch* in_flight_ = nullptr;  // the batch the worker writes, or none
  std::exception_ptr failure_;  // what the worker threw, thrown on here
  bool broken_ = false;         // the worker threw: it writes no more
  bool started_ = false;        // start() was called
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace glean
