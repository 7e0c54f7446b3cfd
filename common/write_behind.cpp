#include "common/write_behind.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace glean {

int write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    size -= n;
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
    changed_.wait(lock, [this] { return data_ == nullptr; });
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

int WriteBehind::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return data_ == nullptr; });
  const int error = error_;
  error_ = 0;
  return error;
}

int WriteBehind::submit(const char* data, size_t size) {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return data_ == nullptr; });
    if (error_) {
      const int error = error_;
      error_ = 0;
      return error;
    }
    data_ = data;
    size_ = size;
  }
  changed_.notify_all();
  return 0;
}

void WriteBehind::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || data_ != nullptr; });
    if (data_ == nullptr) return;  // stopped, nothing left in flight
    const char* data = data_;
    const size_t size = size_;
    lock.unlock();
    const int error = write_all(fd_, data, size);
    lock.lock();
    error_ = error;
    data_ = nullptr;
    changed_.notify_all();
  }
}

}  // namespace glean
