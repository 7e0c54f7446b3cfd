#include "top/restate_rates.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/dos/dos_text.h"
#include "common/dos/unique_fd.h"
#include "top/log_fingerprint.h"
#include "top/tallies.h"
#include "top/transfer_row.h"

namespace glean {
namespace {

struct StoredLog {
  int64_t id = 0;
  std::string path;
  LogMark mark;
};

std::vector<StoredLog> stored_logs(Database& db) {
  Statement q(db, "SELECT id, path, read_to, head_size, head_hash, tail_size, tail_hash FROM logs");
  std::vector<StoredLog> logs;
  while (q.step()) {
    StoredLog log;
    log.id = q.integer(0);
    log.path = q.text(1);
    log.mark.offset = static_cast<uint64_t>(q.integer(2));
    log.mark.head_size = static_cast<uint64_t>(q.integer(3));
    log.mark.head_hash = static_cast<uint64_t>(q.integer(4));
    log.mark.tail_size = static_cast<uint64_t>(q.integer(5));
    log.mark.tail_hash = static_cast<uint64_t>(q.integer(6));
    logs.push_back(std::move(log));
  }
  return logs;
}

// The log, open, when it is a regular file that still holds what was read.
UniqueFd same_log(const StoredLog& log) {
  UniqueFd fd(::open(log.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st;
  if (!fd.is_open() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) < log.mark.offset || !log_matches(fd.get(), log.mark))
    return {};
  return fd;
}

// The log line (the piece of at most 499 characters) that starts at
// `offset`, as the import's pass had it; read through a window of the log
// that moves forward with the offsets.
class LineWindow {
 public:
  explicit LineWindow(int fd) : fd_(fd) {}
  std::string_view line_at(int64_t offset) {
    constexpr size_t kLine = DosLineReader::kMaxLine;
    if (offset < start_ || offset + static_cast<int64_t>(kLine) > start_ + size_) fill(offset);
    std::string_view text(buffer_.data() + (offset - start_),
                          static_cast<size_t>(std::min<int64_t>(start_ + size_ - offset, kLine)));
    if (const size_t end = text.find('\n'); end != std::string_view::npos)
      text = text.substr(0, end + 1);
    // A line ends at a NUL (a C string to the rules) and at an end-of-file byte.
    if (const size_t end = text.find_first_of(std::string_view("\0\x1a", 2));
        end != std::string_view::npos)
      text = text.substr(0, end);
    return text;
  }

 private:
  void fill(int64_t offset) {
    start_ = offset;
    size_ = 0;
    while (size_ < static_cast<int64_t>(buffer_.size())) {
      const ssize_t n =
          ::pread(fd_, buffer_.data() + size_, buffer_.size() - size_, start_ + size_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      size_ += n;
    }
  }
  int fd_;
  std::vector<char> buffer_ = std::vector<char>(1 << 20);
  int64_t start_ = 0, size_ = 0;
};

class RateWriter {
 public:
  explicit RateWriter(Database& db)
      : set_(db, "UPDATE transfer_rows SET cps = ?2, rate = ?3 WHERE id = ?1") {}
  // Stores `rate` (the record field's text) as the import stores it now.
  void set(int64_t id, std::string_view rate) {
    FieldText<6> field;  // the width of the record's rate
    field.set(rate);
    const std::string_view text = trim_blanks(field.view());
    int64_t cps;
    bool text_is_cps;
    if (rate_columns(text, cps, text_is_cps))
      set_.bind(2, cps);
    else
      set_.bind_null(2);
    if (text_is_cps)
      set_.bind_null(3);
    else
      set_.bind(3, text);
    set_.bind(1, id).run();
  }

 private:
  Statement set_;
};

// What the step knows of one log as its transfers come by.
struct LogSource {
  UniqueFd fd;  // open: its lines are read again
  std::unique_ptr<LineWindow> window;
  std::string before;  // the rate of its transfer before, as stored
  bool first = true;
};

}  // namespace

void restate_rates(Database& db) {
  std::unordered_map<int64_t, LogSource> sources;
  for (const StoredLog& log : stored_logs(db)) {
    LogSource& source = sources[log.id];
    source.fd = same_log(log);
    if (source.fd.is_open()) source.window = std::make_unique<LineWindow>(source.fd.get());
  }
  // One pass in the order the transfers were stored, which is each log's
  // (a pass per log would scan the table once for each).
  RateWriter writer(db);
  Statement q(db,
              "SELECT t.id, t.log_id, t.byte_offset, t.direction, p.name, "
              "ifnull(t.rate, CAST(t.cps AS TEXT)) FROM transfer_rows t JOIN protocols p ON "
              "p.id = t.protocol_id ORDER BY t.id");
  while (q.step()) {
    LogSource& source = sources[q.integer(1)];
    const std::string_view protocol = q.text(4), rate = q.text(5);
    if (source.window) {
      writer.set(q.integer(0), line_rate(source.window->line_at(q.integer(2)), protocol));
      continue;
    }
    const bool doubtful =
        q.text(3) == "U" || protocol == "local" || (!source.first && rate == source.before);
    if (doubtful && !rate.empty()) writer.set(q.integer(0), {});
    source.before = rate;
    source.first = false;
  }
  // The tallies of the rates are counted again by the schema's last step.
}

}  // namespace glean
