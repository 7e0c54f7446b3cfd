#include "common/dos/dos_line_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace glean {

DosLineWriter::DosLineWriter(UniqueFd fd, std::string name, size_t buffer_size)
    : fd_(std::move(fd)),
      name_(std::move(name)),
      buffer_(new char[buffer_size]),
      capacity_(buffer_size) {
  struct stat st;
  regular_ = fd_.is_open() && fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode);
  // An output that can block (a pipe, a FIFO) is written without blocking;
  // its waits are wait_writable()'s, which a stop can end.
  if (fd_.is_open() && !regular_) {
    const int flags = fcntl(fd_.get(), F_GETFL);
    if (flags >= 0) fcntl(fd_.get(), F_SETFL, flags | O_NONBLOCK);
  }
}

DosLineWriter::~DosLineWriter() { close(); }

size_t DosLineWriter::translate(std::string_view lines, char* out) const {
  char* o = out;
  const char* p = lines.data();
  const char* end = p + lines.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
    const char* stop = lf ? lf : end;
    std::memcpy(o, p, stop - p);
    o += stop - p;
    if (!lf) break;
    *o++ = '\r';
    *o++ = '\n';
    p = lf + 1;
  }
  return o - out;
}

// Waits until an output that can block takes data; false when the stop test
// says to end, now or during the wait. Signals are held back from the look at
// the stop test until ppoll() waits, so one that comes in between still ends
// the wait. A thread that takes no signals (a writer behind the run's thread)
// sees the stop test within kStopLookMs. A regular file never waits on a
// reader and is always written out.
bool DosLineWriter::wait_writable() {
  if (regular_) return true;
  constexpr long kStopLookMs = 20;
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  bool writable = false;
  for (;;) {
    if (stop_ && stop_()) break;
    pollfd p{fd_.get(), POLLOUT, 0};
    const timespec look{0, kStopLookMs * 1'000'000};
    const int ready = ppoll(&p, 1, &look, &before);
    // Ready, or an error that the write itself will report.
    if (ready > 0 || (ready < 0 && errno != EINTR)) {
      writable = true;
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return writable;
}

bool DosLineWriter::write_out(const char* data, size_t size) {
  const char* const start = data;
  const size_t total = size;
  while (size > 0) {
    if (!wait_writable()) {
      error_ = EINTR;
      break;
    }
    const ssize_t n = ::write(fd_.get(), data, size);
    // A signal, or an output full for now: wait_writable() waits on.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      break;
    }
    data += n;
    size -= n;
  }
  if (size == 0) {
    in_file_ += total;
    return true;
  }
  cut_torn_line(start, total - size);
  return false;
}

// The write stopped after `written` bytes of `data` (whole lines): the part of
// a line it wrote is cut off again, so the file ends with a whole line. Only
// when nothing was appended behind it since (another node's lines are never
// cut); a pipe cannot be cut.
void DosLineWriter::cut_torn_line(const char* data, size_t written) {
  const size_t last_end = std::string_view(data, written).rfind('\n');
  const size_t whole = last_end == std::string_view::npos ? 0 : last_end + 1;
  in_file_ += whole;
  const size_t torn = written - whole;
  if (torn == 0 || !regular_) return;
  const off_t end = lseek(fd_.get(), 0, SEEK_CUR);
  struct stat st;
  if (end >= static_cast<off_t>(torn) && fstat(fd_.get(), &st) == 0 && st.st_size == end)
    (void)ftruncate(fd_.get(), end - static_cast<off_t>(torn));
}

bool DosLineWriter::write(std::string_view lines) {
  if (error_ || !fd_.is_open()) return false;
  // Worst case: every byte a line end.
  const size_t worst = lines.size() * 2;
  if (used_ + worst > capacity_ && !flush()) return false;
  if (worst > capacity_) {
    std::string big(worst, '\0');
    big.resize(translate(lines, big.data()));
    accepted_ += big.size();
    return write_out(big.data(), big.size());
  }
  const size_t added = translate(lines, buffer_.get() + used_);
  used_ += added;
  accepted_ += added;
  if (!probed_) {
    probed_ = true;
    return flush();
  }
  return true;
}

bool DosLineWriter::write_line(std::string_view line) {
  if (char* room = line_room(line.size())) {
    std::memcpy(room, line.data(), line.size());
    return commit_line(line.size());
  }
  // The writer has failed, or the line is longer than the buffer: then it
  // goes to the kernel in a write of its own, after what is gathered.
  if (error_ || !fd_.is_open() || !flush()) return false;
  std::string big(line);
  big += "\r\n";
  accepted_ += big.size();
  return write_out(big.data(), big.size());
}

char* DosLineWriter::line_room(size_t max) {
  if (error_ || !fd_.is_open() || max + 2 > capacity_) return nullptr;
  if (used_ + max + 2 > capacity_ && !flush()) return nullptr;
  return buffer_.get() + used_;
}

bool DosLineWriter::commit_line(size_t size) {
  buffer_[used_ + size] = '\r';
  buffer_[used_ + size + 1] = '\n';
  used_ += size + 2;
  accepted_ += size + 2;
  if (!probed_) {
    probed_ = true;
    return flush();
  }
  return true;
}

bool DosLineWriter::flush() {
  if (error_) return false;
  if (used_ == 0) return true;
  const size_t size = used_;
  used_ = 0;
  return write_out(buffer_.get(), size);
}

bool DosLineWriter::close() {
  if (!fd_.is_open()) return !error_;
  flush();
  const int close_error = fd_.close();
  if (!error_) error_ = close_error;
  return !error_;
}

}  // namespace glean
