#pragma once
// The real `gleantop watch` of this build as a child process in a board's
// directory: its standard error read line by line as it comes, waits for a
// line (with a generous limit, never as a timing target), and its end by a
// signal with its exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace glean::top_test {

class WatchProcess {
 public:
  // `env`: variables set in the child only; `dir`: its working directory
  // (default: the test's).
  explicit WatchProcess(std::vector<std::pair<std::string, std::string>> env = {},
                        std::string dir = ".") {
    int fds[2];
    if (pipe(fds) != 0) ADD_FAILURE() << "pipe";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 2);
      close(fds[0]);
      close(fds[1]);
      if (chdir(dir.c_str()) != 0) _exit(126);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      const std::string program = std::string(GLEAN_BINARY_DIR) + "/bin/gleantop";
      execl(program.c_str(), program.c_str(), "watch", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    reader_ = std::thread([this, fd = fds[0]] {
      char buffer[4096];
      std::string partial;
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        partial.append(buffer, static_cast<size_t>(n));
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t end; (end = partial.find('\n')) != std::string::npos;) {
          lines_.push_back(partial.substr(0, end));
          partial.erase(0, end + 1);
        }
        changed_.notify_all();
      }
      close(fd);
    });
  }
  ~WatchProcess() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
  }
  WatchProcess(const WatchProcess&) = delete;
  WatchProcess& operator=(const WatchProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Waits for a line that contains `part`, after the `from`-th line; its
  // index, or -1 (the lines so far are reported) after `limit`.
  int wait_for(const std::string& part, size_t from = 0,
               std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> lock(mutex_);
    int found = -1;
    changed_.wait_for(lock, limit, [&] {
      for (size_t i = from; i < lines_.size(); ++i)
        if (lines_[i].find(part) != std::string::npos) return found = static_cast<int>(i), true;
      return false;
    });
    if (found < 0) ADD_FAILURE() << "no line with \"" << part << "\" in:\n" << all_locked();
    return found;
  }
  size_t line_count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
  }
  std::string all() {
    std::lock_guard<std::mutex> lock(mutex_);
    return all_locked();
  }
  // Sends `sig` and waits for the end: the exit status, or 128 + signal.
  int stop(int sig = SIGTERM) {
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  std::string all_locked() const {
    std::string s;
    for (const std::string& l : lines_) s += l + "\n";
    return s;
  }

  pid_t pid_ = -1;
  bool ended_ = false;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

}  // namespace glean::top_test
