#pragma once
// A thread that writes one buffer at a time to one file while its owner goes
// on filling the next: on a machine with a second core, the kernel's copying
// of a long run's output then costs the program no time of its own. The owner
// hands over whole lines only, so each buffer is written as the owner would
// have written it. The thread takes no signals (they stay with the program's
// own thread); it is meant for regular files, whose writes never wait
// indefinitely.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace glean {

class WriteBehind {
 public:
  // Writes to `fd` (not owned). Check started(): a thread that could not be
  // made (no memory, a limit on threads) leaves the writing to the owner.
  explicit WriteBehind(int fd);
  // Waits for the write in flight, then ends the thread.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  bool started() const { return thread_.joinable(); }
  // Waits for the write in flight, then starts writing `size` bytes from
  // `data`, which must stay untouched until the next wait(). The errno of the
  // earlier write's failure, 0 when it succeeded (`data` is then not taken).
  int submit(const char* data, size_t size);
  // Waits until no write is in flight; the errno of its failure, 0 if none.
  int wait();

 private:
  void serve();

  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const char* data_ = nullptr;  // the buffer in flight, or none
  size_t size_ = 0;
  int error_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

// All of `data` to `fd`, retrying short and interrupted writes; 0 or the errno
// of the failure (EIO for a write that took nothing).
int write_all(int fd, const char* data, size_t size);

}  // namespace glean
