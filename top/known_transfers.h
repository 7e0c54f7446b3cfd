#pragma once
// The transfers a log already has in the store, met again when the log is
// read over a part that was stored before: a log put back to an earlier copy
// of itself (a restored backup, a crash that lost its end), read from its
// start, and then grown again, over what it had lost or with new calls.
//
// Every stored row of the node's logs that begins as this log does is a
// candidate. Each transfer the pass finds is compared with each candidate's
// stored transfer at its place; a candidate that has another one there (or
// has one where the log has none) parted from the log there and is out. A
// transfer one of the candidates still in has stored is not stored again.
// The log's row is the candidate still in that was stored furthest; when
// none is left, the log went a way of its own from where the last one
// parted, and gets a row of its own (whose transfers before that point are
// its parent's).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "top/sqlite_db.h"
#include "top/transfer_row.h"

namespace glean {

// A stored log row, as far as the comparison needs it.
struct LogSpan {
  int64_t id = 0;
  int64_t start_at = 0;   // its transfers before this are its parent's
  int64_t parent = 0;     // the row it parted from; 0: none
  int64_t stored_to = 0;  // its transfers are stored up to this byte offset
};

class KnownTransfers {
 public:
  // The candidates, compared from byte offset `from` on (where the pass
  // starts reading).
  KnownTransfers(Database& db, const std::vector<LogSpan>& candidates, int64_t from);
  ~KnownTransfers();
  KnownTransfers(const KnownTransfers&) = delete;
  KnownTransfers& operator=(const KnownTransfers&) = delete;

  // Whether `row` (in log order) is stored already.
  bool known(const TransferRow& row);
  // The pass ended at `read_to`: a candidate with a stored transfer before
  // it that the log did not hold parted from the log there.
  void finish(int64_t read_to);

  // The row of the log: a candidate still in, the one stored furthest.
  std::optional<int64_t> row() const;
  // How far the store has the log so far: up to where the candidates still
  // in are stored, or when none is left the last transfer known; 0 with no
  // candidate. (The calls before it are stored too.)
  int64_t stored_to() const;
  // When none is left: where the last one parted from the log, and which.
  int64_t parted_at() const { return parted_at_; }
  int64_t parted_from() const { return parted_from_; }

 private:
  struct Candidate;
  enum class Verdict { known, beyond, parted };
  Verdict judge(Candidate& c, const TransferRow& row);
  Candidate* find(int64_t id);
  void part(Candidate& c, int64_t at);

  std::vector<std::unique_ptr<Candidate>> candidates_;  // by id: parents first
  int64_t parted_at_ = -1, parted_from_ = 0;
  int64_t agreed_to_;  // just past the last transfer known, or where the pass began
};

}  // namespace glean
