#include "top/known_transfers.h"

#include <algorithm>

namespace glean {

// A candidate row and its stored transfers from the pass's start on.
struct KnownTransfers::Candidate {
  LogSpan span;
  bool in = true;
  std::unique_ptr<Statement> stored;  // none: no stored transfer left to compare
  struct Stored {
    int64_t offset = 0, line = 0, day = 0, time = 0;
    std::string direction, first_name, last_name, file;
  };
  std::optional<Stored> next;
  // The verdict on the row in hand (a child's on a row before its start is
  // its parent's).
  Verdict verdict = Verdict::beyond;

  void step() {
    next.reset();
    if (!stored) return;
    if (!stored->step()) {
      stored.reset();
      return;
    }
    Stored s;
    s.offset = stored->integer(0);
    s.line = stored->integer(1);
    s.day = stored->integer(2);
    s.time = stored->integer(3);
    s.direction = stored->text(4);
    s.first_name = stored->text(5);
    s.last_name = stored->text(6);
    s.file = stored->text(7);
    next = std::move(s);
  }
  bool same(const TransferRow& row) const {
    return next->line == row.line && next->day == (row.date ? *row.date : -1) &&
           next->time == row.time && next->direction == row.direction() &&
           next->first_name == row.first_name() && next->last_name == row.last_name() &&
           next->file == row.file_name();
  }
};

KnownTransfers::KnownTransfers(Database& db, const std::vector<LogSpan>& candidates, int64_t from)
    : agreed_to_(from) {
  for (const LogSpan& span : candidates) {
    auto c = std::make_unique<Candidate>();
    c->span = span;
    if (from < span.stored_to) {
      // In the order they were stored, which is the log's (a rare read: the
      // scan is not worth an index that every import would keep up).
      c->stored = std::make_unique<Statement>(
          db,
          "SELECT t.byte_offset, t.line, ifnull(t.day, -1), ifnull(t.time, -1), t.direction, "
          "c.first_name, c.last_name, f.name FROM transfer_rows t JOIN callers c ON c.id = "
          "t.caller_id JOIN files f ON f.id = t.file_id WHERE t.log_id = ?1 AND "
          "t.byte_offset >= ?2 ORDER BY t.id");
      c->stored->bind(1, span.id).bind(2, from);
      c->step();
    }
    candidates_.push_back(std::move(c));
  }
  std::sort(candidates_.begin(), candidates_.end(),
            [](const auto& a, const auto& b) { return a->span.id < b->span.id; });
}

KnownTransfers::~KnownTransfers() = default;

KnownTransfers::Candidate* KnownTransfers::find(int64_t id) {
  for (auto& c : candidates_)
    if (c->span.id == id) return c.get();
  return nullptr;
}

void KnownTransfers::part(Candidate& c, int64_t at) {
  c.in = false;
  c.stored.reset();
  c.next.reset();
  if (at >= parted_at_) {
    parted_at_ = at;
    parted_from_ = c.span.id;
  }
}

KnownTransfers::Verdict KnownTransfers::judge(Candidate& c, const TransferRow& row) {
  if (row.byte_offset < c.span.start_at) {
    // Its parent's transfer (a parent not among the candidates began
    // otherwise when last read: its transfer is taken as it stands).
    const Candidate* parent = c.span.parent ? find(c.span.parent) : nullptr;
    if (!parent) return Verdict::known;
    if (!parent->in) {
      part(c, row.byte_offset);
      return Verdict::parted;
    }
    return parent->verdict;
  }
  if (c.next && c.next->offset < row.byte_offset) {
    part(c, c.next->offset);  // a stored transfer the log no longer has
    return Verdict::parted;
  }
  if (row.byte_offset >= c.span.stored_to) return Verdict::beyond;
  if (!c.next || c.next->offset != row.byte_offset || !c.same(row)) {
    part(c, row.byte_offset);
    return Verdict::parted;
  }
  c.step();
  return Verdict::known;
}

bool KnownTransfers::known(const TransferRow& row) {
  bool known = false;
  for (auto& c : candidates_) {
    if (!c->in) continue;
    c->verdict = judge(*c, row);
    known = known || c->verdict == Verdict::known;
  }
  if (known) agreed_to_ = row.byte_offset + 1;
  return known;
}

void KnownTransfers::finish(int64_t read_to) {
  for (auto& c : candidates_)
    if (c->in && c->next && c->next->offset < read_to) part(*c, c->next->offset);
}

int64_t KnownTransfers::stored_to() const {
  int64_t to = -1;
  for (const auto& c : candidates_)
    if (c->in) to = std::max(to, c->span.stored_to);
  // None left: what lies after the last transfer they agreed on may be the
  // log's own already.
  return to >= 0 ? to : parted_at_ >= 0 ? agreed_to_ : 0;
}

std::optional<int64_t> KnownTransfers::row() const {
  const Candidate* best = nullptr;
  for (const auto& c : candidates_)
    if (c->in && (!best || c->span.stored_to >= best->span.stored_to)) best = c.get();
  if (!best) return std::nullopt;
  return best->span.id;
}

}  // namespace glean
