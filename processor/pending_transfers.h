#pragma once
// Transfers whose import lines are gathered in the import file's buffer but
// not yet known to be in the file. Their report entries wait here until the
// lines are written: a transfer whose import line the file never got (a full
// disk, a file-size limit) is a failed append, with no report entry, as when
// its write fails at once.
#include <array>
#include <cstddef>
#include <cstdint>

#include "processor/transfer_record.h"

namespace glean {

class PendingTransfers {
 public:
  // Few enough that a run's memory stays small; the import file is flushed
  // when they are all taken.
  static constexpr size_t kCapacity = 256;

  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == kCapacity; }

  // A transfer whose import line ends at byte `line_end` of the writer's
  // accepted bytes.
  void add(const TransferRecord& record, uint64_t line_end) {
    Entry& e = entries_[(first_ + count_++) % kCapacity];
    e.record = record;
    e.line_end = line_end;
  }

  // Hands each waiting transfer, oldest first, to `written` when its line is
  // within the `in_file` bytes that reached the file, else (once the writer
  // has `failed` and no more will come) to `lost`. The record handed on is
  // the queue's own, which `written` may change (no copy on the hot path).
  template <class Written, class Lost>
  void settle(uint64_t in_file, bool failed, Written&& written, Lost&& lost) {
    while (count_ > 0) {
      Entry& e = entries_[first_];
      const bool in = e.line_end <= in_file;
      if (!in && !failed) return;
      first_ = (first_ + 1) % kCapacity;
      --count_;
      if (in)
        written(e.record);
      else
        lost(e.record);
    }
  }

 private:
  struct Entry {
    TransferRecord record;
    uint64_t line_end = 0;
  };
  std::array<Entry, kCapacity> entries_{};
  size_t first_ = 0;
  size_t count_ = 0;
};

}  // namespace glean
