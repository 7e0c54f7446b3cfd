#include "top/run_command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "common/dos/unique_fd.h"
#include "common/process/signals.h"

extern char** environ;

namespace glean {
namespace {

constexpr int kGraceMs = 2000;  // after SIGTERM, before SIGKILL

// The environment of the command as execve takes it, made before the fork
// (the child only calls what is safe after a fork).
class CommandEnvironment {
 public:
  explicit CommandEnvironment(const Environment& added) {
    for (const auto& [name, value] : added) texts_.push_back(name + "=" + value);
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      bool replaced = false;
      for (const auto& [name, value] : added)
        replaced |= entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
                    entry[name.size()] == '=';
      if (!replaced) pointers_.push_back(*e);
    }
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

[[noreturn]] void exec_child(int input, const std::string& command, char** envp) {
  setpgid(0, 0);
  // Ignored signals and the mask are kept across exec: the command gets the
  // defaults (a shell pipeline needs SIGPIPE).
  for (int sig : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (input != STDIN_FILENO) {
    dup2(input, STDIN_FILENO);
    close(input);
  }
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  execve("/bin/sh", const_cast<char**>(argv), envp);
  _exit(127);
}

// Waits for `pid` up to `ms` (forever when negative); true when it ended,
// with its status. A signal that asks this program to stop ends the wait
// early, when `stoppable` (the command is then ended as a hung one is).
bool wait_for(pid_t pid, int ms, int& status, bool stoppable = false) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  const UniqueFd holder(pidfd >= 0 ? pidfd : -1);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return true;  // not ours to wait for any more
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long waited =
        (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (ms >= 0 && waited >= ms) return false;
    if (stoppable && signal_pending()) return false;
    const int slice = ms < 0 ? 1000 : static_cast<int>(ms - waited);
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      poll(&p, 1, slice);
    } else {
      // No pidfd (an old kernel): a short sleep between looks.
      const timespec step{0, 5'000'000};
      nanosleep(&step, nullptr);
    }
  }
}

std::string status_text(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "ended with wait status " + std::to_string(status);
}

}  // namespace

CommandOutcome run_command(const std::string& command, const Environment& env,
                           std::string_view input, int timeout_seconds) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return {false, std::string("cannot make a pipe: ") + std::strerror(errno)};
  UniqueFd read_end(fds[0]), write_end(fds[1]);
  CommandEnvironment envp(env);
  const pid_t pid = fork();
  if (pid < 0) return {false, std::string("cannot start: ") + std::strerror(errno)};
  if (pid == 0) exec_child(read_end.get(), command, envp.get());
  setpgid(pid, pid);  // also here, so the group exists before a kill
  read_end = UniqueFd();
  // A command that does not read its input closes the pipe: that is its
  // choice (SIGPIPE is ignored here, so the write only fails).
  for (size_t done = 0; done < input.size();) {
    const ssize_t n = write(write_end.get(), input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  write_end = UniqueFd();
  int status = 0;
  if (wait_for(pid, timeout_seconds * 1000, status, /*stoppable=*/true))
    return WIFEXITED(status) && WEXITSTATUS(status) == 0
               ? CommandOutcome{true, {}}
               : CommandOutcome{false, status_text(status)};
  const bool stopped = signal_pending();
  kill(-pid, SIGTERM);
  if (!wait_for(pid, kGraceMs, status)) {
    kill(-pid, SIGKILL);
    wait_for(pid, -1, status);
  }
  if (stopped) return {false, "was ended: gleantop was asked to stop"};
  return {false, "timed out after " + std::to_string(timeout_seconds) + " s (ended)"};
}

}  // namespace glean
