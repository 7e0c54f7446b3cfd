#pragma once
// An activity log fed into a named pipe from a thread, in two parts: the run
// reading it is surely in the middle of its log while the feeder waits
// between them.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace glean::faults {

// Writes the log into the pipe: the first `pause_at` bytes, then waits for
// resume(), then the rest, until the reader is gone.
class LogFeeder {
 public:
  LogFeeder(std::string bytes, size_t pause_at) : bytes_(std::move(bytes)), pause_at_(pause_at) {}
  ~LogFeeder() {
    resume();
    if (thread_.joinable()) thread_.join();
  }

  void start(const std::filesystem::path& fifo) {
    signal(SIGPIPE, SIG_IGN);  // a reader that has gone shows as EPIPE
    thread_ = std::thread([this, fifo] {
      const int fd = open_when_read(fifo);
      if (fd < 0) return;
      write_out(fd, 0, pause_at_);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        first_part_written_ = true;
      }
      changed_.notify_all();
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return resumed_; });
      }
      write_out(fd, pause_at_, bytes_.size());
      close(fd);
    });
  }
  // Waits until the first part has gone into the pipe (false: not in time).
  bool wait_first_part(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return first_part_written_; });
  }
  void resume() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      resumed_ = true;
    }
    changed_.notify_all();
  }

 private:
  // The pipe's write end once a reader has opened it (at most 20 s).
  static int open_when_read(const std::filesystem::path& fifo) {
    for (int i = 0; i < 2000; ++i) {
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  void write_out(int fd, size_t from, size_t to) {
    while (from < to) {
      const ssize_t n = write(fd, bytes_.data() + from, std::min<size_t>(4096, to - from));
      if (n <= 0) return;  // EPIPE: gleanrol has stopped reading
      from += static_cast<size_t>(n);
    }
  }

  std::string bytes_;
  size_t pause_at_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool first_part_written_ = false, resumed_ = false;
};

}  // namespace glean::faults
