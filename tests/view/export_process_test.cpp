// The real gleanview's exports of an endless display file (/dev/zero): a
// signal ends each within a moment with 128 + n, what it wrote flushed and the
// PNG export's private directory gone; the first write that fails ends it with
// status 1 and the output named. Without those, each of these runs for ever
// (the runs are killed after a generous wait, so a fault fails, never hangs).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace glean {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr int kGuardMs = 10000;  // far longer than any of these runs takes when sound

// gleanview with `args`, standard output on `out_fd`, standard error into
// `err_path`, SIGPIPE as a shell leaves it (the program must ignore it).
pid_t start_gleanview(const std::vector<std::string>& args, int out_fd,
                      const std::string& err_path) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDONLY);
    if (err < 0 || null < 0) _exit(121);
    dup2(null, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    signal(SIGPIPE, SIG_DFL);
    std::vector<const char*> argv{GLEANVIEW_PATH};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    execv(GLEANVIEW_PATH, const_cast<char* const*>(argv.data()));
    _exit(122);
  }
  return pid;
}

// The exit status within the guard time (128 + n for a kill by signal n), or
// -1 after killing a run that did not end.
int exit_status(pid_t pid) {
  int status = 0;
  for (int waited = 0; waited < kGuardMs; waited += 5) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

bool wait_until(const std::function<bool()>& ready) {
  for (int waited = 0; waited < kGuardMs; waited += 5) {
    if (ready()) return true;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return false;
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

TEST(Exports, ASignalEndsEachExportWithItsOutputFlushedAndNoTemporaryFilesLeft) {
  TempDir dir;
  fs::create_directories(dir / "pages");
  write_bytes(dir / "pages/page-01.png", "an earlier run's page");
  struct Case {
    std::vector<std::string> args;
    int sig;
  };
  const Case cases[] = {
      {{"--ansi", "/dev/zero"}, SIGTERM},
      {{"--utf8", "/dev/zero"}, SIGINT},
      {{"--html", "/dev/zero"}, SIGHUP},
      {{"--ansi", "/dev/zero"}, SIGHUP},
      {{"--png", dir / "pages", "/dev/zero"}, SIGTERM},
      {{"--png", dir / "pages", "/dev/zero"}, SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + strsignal(c.sig));
    const std::string out = dir / "out";
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = start_gleanview(c.args, out_fd, dir / "err");
    close(out_fd);
    const bool png = c.args.front() == "--png";
    // Under way: output written, or the private directory made with pages in it.
    const bool started = wait_until([&] {
      if (!png) return fs::file_size(out) > 0;
      for (const std::string& name : entries(dir / "pages"))
        if (name.starts_with(".gleanview-") && !fs::is_empty(dir / ("pages/" + name))) return true;
      return false;
    });
    EXPECT_TRUE(started);
    const auto written = fs::file_size(out);
    ASSERT_EQ(kill(pid, c.sig), 0);
    EXPECT_EQ(exit_status(pid), 128 + c.sig) << file_bytes(dir / "err");
    EXPECT_EQ(file_bytes(dir / "err"), "");
    if (png) {
      EXPECT_EQ(entries(dir / "pages"), std::vector<std::string>{"page-01.png"});
      EXPECT_EQ(file_bytes(dir / "pages/page-01.png"), "an earlier run's page");
    } else {
      EXPECT_GE(fs::file_size(out), written);
      // Flushed: a whole number of the writer's buffers is not all there is.
      EXPECT_NE(fs::file_size(out) % (256 * 1024), 0u);
    }
  }
}

std::vector<std::string> staging_dirs(const std::string& dir) {
  std::vector<std::string> found;
  for (const std::string& name : entries(dir))
    if (name.starts_with(".gleanview-")) found.push_back(name);
  return found;
}

// A PNG export killed outright (SIGKILL) cannot remove its private
// directory; the next export into the directory does, and never the one of
// an export still running there.
TEST(Exports, ThePrivateDirectoryOfAKilledPngExportIsRemovedByTheNext) {
  TempDir dir;
  fs::create_directories(dir / "pages");
  write_bytes(dir / "one.bbs", "one page\r\n");
  const auto writing = [&] {
    return wait_until([&] {
      for (const std::string& name : staging_dirs(dir / "pages"))
        if (!fs::is_empty(dir / ("pages/" + name))) return true;
      return false;
    });
  };
  const pid_t killed =
      start_gleanview({"--png", dir / "pages", "/dev/zero"}, STDOUT_FILENO, dir / "err");
  ASSERT_TRUE(writing());
  ASSERT_EQ(kill(killed, SIGKILL), 0);
  ASSERT_EQ(exit_status(killed), 128 + SIGKILL);
  const std::vector<std::string> abandoned = staging_dirs(dir / "pages");
  ASSERT_EQ(abandoned.size(), 1u);

  const pid_t running =
      start_gleanview({"--png", dir / "pages", "/dev/zero"}, STDOUT_FILENO, dir / "err");
  EXPECT_TRUE(wait_until([&] { return !fs::exists(dir / ("pages/" + abandoned[0])); }));
  ASSERT_TRUE(writing());
  const pid_t short_run =
      start_gleanview({"--png", dir / "pages", dir / "one.bbs"}, STDOUT_FILENO, dir / "err");
  EXPECT_EQ(exit_status(short_run), 0);
  EXPECT_EQ(staging_dirs(dir / "pages").size(), 1u) << "the running export's directory stays";
  ASSERT_EQ(kill(running, SIGTERM), 0);
  EXPECT_EQ(exit_status(running), 128 + SIGTERM);
  EXPECT_EQ(entries(dir / "pages"), std::vector<std::string>{"page-01.png"});
}

TEST(Exports, TheFirstFailedWriteEndsTheExportWithTheOutputNamed) {
  TempDir dir;
  struct Case {
    const char* mode;
    const char* out;  // nullptr: a pipe whose reader is gone
    const char* said;
  };
  const Case cases[] = {
      {"--ansi", nullptr, "gleanview: standard output: Broken pipe\n"},
      {"--utf8", nullptr, "gleanview: standard output: Broken pipe\n"},
      {"--html", nullptr, "gleanview: standard output: Broken pipe\n"},
      {"--ansi", "/dev/full", "gleanview: standard output: No space left on device\n"},
      {"--utf8", "/dev/full", "gleanview: standard output: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " to " + (c.out ? c.out : "a closed pipe"));
    int fds[2] = {-1, -1};
    if (c.out == nullptr) {
      ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);  // the child holds no read end
      close(fds[0]);
    } else {
      fds[1] = open(c.out, O_WRONLY);
    }
    const pid_t pid = start_gleanview({c.mode, "/dev/zero"}, fds[1], dir / "err");
    close(fds[1]);
    EXPECT_EQ(exit_status(pid), 1);
    EXPECT_EQ(file_bytes(dir / "err"), c.said);
  }
}

// As `gleanview --ansi /dev/zero | head -c 100` runs it: a reader that takes
// a little and goes.
TEST(Exports, AReaderThatStopsReadingEndsTheExport) {
  TempDir dir;
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);  // the child holds no read end
  const pid_t pid = start_gleanview({"--ansi", "/dev/zero"}, fds[1], dir / "err");
  close(fds[1]);
  char taken[100];
  EXPECT_EQ(read(fds[0], taken, sizeof taken), static_cast<ssize_t>(sizeof taken));
  close(fds[0]);
  EXPECT_EQ(exit_status(pid), 1);
  EXPECT_EQ(file_bytes(dir / "err"), "gleanview: standard output: Broken pipe\n");
}

}  // namespace
}  // namespace glean
