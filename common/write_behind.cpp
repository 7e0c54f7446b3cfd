#include "common/write_behind.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace glean {

int write_all(int fd, const char* data, size_t size, size_t& written) {
  written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    written += static_cast<size_t>(n);
  }
  return 0;
}

WriteBehind::WriteBehind(int fd) : fd_(fd) {
  // The thread starts with every signal blocked, so they are all handled by
  // the program's own thread, as before there was a second one.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    thread_ = std::thread(&WriteBehind::serve, this);
  } catch (const std::system_error&) {
    // Not started: the owner writes itself.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

WriteBehind::~WriteBehind() {
  if (!started()) return;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

WriteBehind::Done WriteBehind::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  return std::exchange(job_, Done{});
}

void WriteBehind::submit(const char* data, size_t size) {
  {
    std::lock_guard lock(mutex_);
    job_ = Done{data, size, 0, 0};
    busy_ = true;
  }
  changed_.notify_all();
}

void WriteBehind::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || busy_; });
    if (!busy_) return;  // stopped, nothing in flight
    const Done job = job_;
    lock.unlock();
    size_t written = 0;
    const int error = write_all(fd_, job.data, job.size, written);
    lock.lock();
    job_.written = written;
    job_.error = error;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace glean
