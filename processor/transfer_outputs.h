#pragma once
// The outputs of the finished transfers, made by a second thread while the
// log is processed on: the run hands over a copy of each transfer's record
// (its caller, direction and file name) and its line, in batches, and the
// thread completes each record with the line's rate (protocol and cps, in
// log order: a rate the line does not give is the one before, blanked at a
// sign-on as the record's other fields are; when the worker falls behind, the
// run's thread takes the lines' rates of the batch it hands over, and the
// worker only carries them on), writes the batch's import lines,
// hands them to the kernel, and then writes the detail lines (and the page
// breaks) of the transfers whose import lines reached the file, in the same
// order and through the same ReportPages as the run's own thread would have.
// A transfer whose import line the file did not take is lost: it gets no
// report entry, and the run is told (take_lost()). On a machine with a
// second core all the output then costs the run's thread little more than a
// copy of the record and the line.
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
#include <string_view>
#include <thread>

#include "common/dos/dos_text.h"
#include "common/log_rules/padded_line.h"
#include "common/log_rules/transfer_record.h"
#include "processor/report_pages.h"

namespace glean {

class TransferOutputs {
 public:
  // Without a thread (none can be made, or no room for the batches), the run's
  // thread writes each batch (or each transfer) itself.
  TransferOutputs(DosLineWriter& import, ReportPages& pages);
  ~TransferOutputs();
  TransferOutputs(const TransferOutputs&) = delete;
  TransferOutputs& operator=(const TransferOutputs&) = delete;

  // One finished transfer: its record without the rate, and its download or
  // upload line (a line as DosLineReader hands it out; copies are taken).
  enum class Line : uint8_t { download, upload };
  void add(const TransferRecord& record, Line kind, std::string_view line);
  // A sign-on blanked the record's fields: the rate of the transfers after it
  // starts from blanks.
  void sign_on() { blank_rate_ = true; }
  // Returns when every transfer added so far has its import line in the file
  // (or lost) and its detail line written. What writing threw in the worker
  // (no memory) is thrown here, or by the next add(); the worker writes
  // nothing after it.
  void drain();
  // The transfers found lost since the last call.
  uint64_t take_lost();

 private:
  // Transfers per hand-over, and batches in the ring: the run's thread
  // fills one while the worker writes the others, so each thread waits only
  // when the other is a whole ring behind or ahead, and a wait wakes the
  // other far less often than a batch is handed over. A hand-over that
  // finds the other thread asleep wakes it, which costs far more than the
  // copies (one batch of 1,024 took a fifth longer on a busy log than 4,096).
  // The ring (about 2 MB) keeps the run's memory small.
  static constexpr size_t kBatch = 2048;
  static constexpr size_t kBatches = 4;
  // Room for the batch's lines (about 70 bytes each on a board's log); a
  // batch whose lines fill it is handed over early.
  static constexpr size_t kLineRoom = 192 * 1024;
  struct Batch {
    TransferRecord records[kBatch];
    struct Item {
      uint32_t line_at;
      uint16_t line_size;
      Line kind;
      bool blank_rate;  // a sign-on came since the transfer before
      bool rate_given;  // the line gives the cps (once its rate is taken)
    } items[kBatch];
    size_t count = 0;
    size_t lines_used = 0;
    bool rates_taken = false;  // by the run's thread, before the hand-over
    // The lines, one after the other, and the bytes that a search may read
    // past the last one.
    char lines[kLineRoom + PaddedLine::kRoom];
  };

  bool start();      // the batches and the worker
  void hand_over();  // the filling batch to the worker (after its last one)
  void serve();
  void write_batch(Batch& batch);
  // A transfer's rate in two steps: what its line gives (protocol, and cps
  // when given: true), in any order, then, in log order, the cps carried on
  // where the line gives none.
  static bool take_rate(TransferRecord& record, Line kind, std::string_view line);
  void carry_rate(TransferRecord& record, bool blank_rate, bool rate_given);
  static void take_rates(Batch& batch);
  // The import lines of `records`, then their detail lines once the lines
  // are in the file.
  void write(const TransferRecord* records, size_t count, uint64_t* line_ends);
  bool put_import_line(const TransferRecord& record);

  // Each thread's own state on cache lines of its own: the run's thread
  // writes its part at every transfer, the worker its part at every line it
  // writes, and a shared line would travel between the cores each time.
  DosLineWriter& import_;
  ReportPages& pages_;
  std::unique_ptr<Batch[]> batches_;
  std::thread thread_;

  // The run's thread's own.
  alignas(128) Batch* filling_ = nullptr;
  bool blank_rate_ = false;    // a sign-on since the last add()
  bool started_ = false;       // start() was called
  bool first_handed_ = false;  // the first transfer was handed over
  uint64_t lost_told_ = 0;

  // The worker's own.
  alignas(128) FieldText<6> cps_;  // the rate carried from one transfer to the next
  // Where each import line of the batch in hand ends in the writer's
  // accepted bytes.
  std::unique_ptr<uint64_t[]> line_ends_;

  // Shared: the count of lost transfers (read at every transfer, written
  // seldom) and, under the mutex, the ring.
  alignas(128) std::atomic<uint64_t> lost_{0};
  std::mutex mutex_;
  std::condition_variable work_;  // a batch was handed over, or the end
  std::condition_variable room_;  // a batch was written
  // Batches handed over and written so far: batch k of the ring is
  // batches_[k % kBatches]; the worker writes while written_ < handed_.
  uint64_t handed_ = 0, written_ = 0;
  std::exception_ptr failure_;  // what the worker threw, thrown on here
  bool broken_ = false;         // the worker threw: it writes no more
  bool stop_ = false;
};

}  // namespace glean
