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

  // What a write did: of `size` bytes from `data`, `written` reached the
  // file; `error` is 0, or the errno that stopped it. Empty (size 0) when no
  // write was made since the last wait().
  struct Done {
    const char* data = nullptr;
    size_t size = 0, written = 0;
    int error = 0;
  };
  // Starts writing `size` bytes from `data`, which must stay untouched until
  // the next wait(); only after a wait() (one write at a time).
  void submit(const char* data, size_t size);
  // Waits until no write is in flight; what the last one did.
  Done wait();

 private:
  void serve();

  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Done job_;
  bool busy_ = false;  // job_ is being written
  bool stop_ = false;
  std::thread thread_;
};

// All of `data` to `fd`, retrying short and interrupted writes; 0 or the errno
// of the failure (EIO for a write that took nothing). `written` is set to the
// bytes that were written.
int write_all(int fd, const char* data, size_t size, size_t& written);

}  // namespace glean
