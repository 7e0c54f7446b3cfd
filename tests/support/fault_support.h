#pragma once
// Fault tests: a board in a temporary directory (drive C: mapped to its "c"
// subdirectory, node records in the directory itself), activity logs with a
// known import file, runs of the processor in-process or as the real binary,
// and runs with the rights of an ordinary user, so that file modes count even
// when the tests run as root.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dos/fixed_text.h"
#include "common/record/node_config.h"
#include "tests/support/temp_dir.h"

namespace glean::faults {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

inline size_t count_lines(std::string_view bytes) {
  size_t n = 0;
  for (char c : bytes) n += c == '\n';
  return n;
}

// An activity log of `callers` callers on node `node`, each signing on, giving
// connection details and downloading `per_caller` files, with the import file
// it must give. Every file name is unique: "A" + node (2 digits) + transfer
// number (5 digits) + ".ZIP".
struct ActivityLog {
  std::string log;
  std::vector<std::string> import_lines;  // each with its CR LF
  std::string import() const {
    std::string all;
    for (const std::string& l : import_lines) all += l;
    return all;
  }
};

inline ActivityLog make_activity_log(int node, int callers, int per_caller) {
  ActivityLog a;
  char line[160];
  int transfer = 0;
  for (int c = 0; c < callers; ++c) {
    std::snprintf(
        line, sizeof line,
        "08:00 Node%02d C%06dx from Tampa, FL [NORMAL] at 14400 bps on Node %d, 03-01-96\r\n", node,
        c, node);
    a.log += line;
    a.log += "08:01 * Connect ARQ/V42BIS Databits:8 Parity:N MNP:Y CONF:LAPM Detected:ANSI\r\n";
    for (int t = 0; t < per_caller; ++t, ++transfer) {
      const int cps = 1000 + transfer % 3000;
      std::snprintf(line, sizeof line,
                    "08:02 * File [A%02d%05d.ZIP] downloaded via Zmodem (CPS = %d)\r\n", node,
                    transfer, cps);
      a.log += line;
      std::snprintf(
          line, sizeof line,
          "\"Node%02d\",\"C%06dx\",\"A%02d%05d.ZIP\",\"03-01-96\",\"Y\",\"A\",\"D\",\"%d\","
          "\"Zmodem\",\"14400\"\r\n",
          node, c, node, transfer, cps);
      a.import_lines.emplace_back(line);
    }
    a.log += "08:09 * Logged off normally, 9 minutes online\r\n";
  }
  return a;
}

// The node record a sysop saves: drive C:, log in C:\WC30, bulletin and hello
// screen in C:\WC30\DISP, overlay.
inline NodeConfig board_record(std::string_view node_id) {
  NodeConfig c = default_node_config(node_id);
  std::memcpy(c.version, "V 5.0", 6);
  return c;
}

inline void write_record(const fs::path& path, const NodeConfig& c) {
  write_bytes(path.string(), {reinterpret_cast<const char*>(&c), sizeof c});
}

// A fresh board directory, the current directory while the test runs, with
// GLEAN_DRIVE_C pointing at its "c" subdirectory and C:\WC30\DISP made.
class BoardTest : public ::testing::Test {
 public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "glean-faults-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // An ordinary user must reach and write it (see as_ordinary_user).
    fs::permissions(dir_, fs::perms::all);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    drive_ = dir_ / "c";
    fs::create_directories(drive_ / "WC30" / "DISP");
    for (const fs::path& p : {drive_, drive_ / "WC30", drive_ / "WC30" / "DISP"})
      fs::permissions(p, fs::perms::all);
    const char* old = getenv("GLEAN_DRIVE_C");
    had_drive_ = old != nullptr;
    if (old) old_drive_ = old;
    setenv("GLEAN_DRIVE_C", drive_.c_str(), 1);
    unsetenv("GLEAN_DRIVE_D");
  }

  void TearDown() override {
    fs::current_path(old_cwd_);
    if (had_drive_)
      setenv("GLEAN_DRIVE_C", old_drive_.c_str(), 1);
    else
      unsetenv("GLEAN_DRIVE_C");
    // Modes a test took away would stop the removal.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
      if (!it->is_symlink())
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  fs::path dir_, drive_;

 private:
  fs::path old_cwd_;
  bool had_drive_ = false;
  std::string old_drive_;
};

// Runs `body` in a child process with the rights of an ordinary user (when
// the tests run as root; else with the test's own), and returns what it
// returned, or -1 when the child did not exit normally. File modes the test
// set then hold as they do for a sysop's account.
inline int as_ordinary_user(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(120);
    const int code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Polls until the file exists and is not empty (false after `timeout_ms`).
inline bool wait_for_content(const fs::path& path, int timeout_ms = 20000) {
  for (int waited = 0; waited < timeout_ms; waited += 10) {
    std::error_code ec;
    if (fs::file_size(path, ec) > 0 && !ec) return true;
    usleep(10 * 1000);
  }
  return false;
}

// The real gleanrol of this build, started headless (standard output and
// error to files, no terminal) in `dir` with `node` and "f".
struct Spawned {
  pid_t pid = -1;
  // Exit status, or 128 + n when signal n killed it, -1 on a wait failure.
  int wait() const {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status)     ? WEXITSTATUS(status)
           : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                 : -1;
  }
};

inline std::string gleanrol_path() { return std::string(GLEAN_BINARY_DIR) + "/bin/gleanrol"; }

// A start gate: children wait at it until release(), so that many start at
// the same moment.
class StartGate {
 public:
  StartGate() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~StartGate() { release(); }
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;
  // In a child: blocks until the parent releases the gate.
  void wait_in_child() {
    if (fds_[1] >= 0) close(fds_[1]);
    char c;
    while (fds_[0] >= 0 && read(fds_[0], &c, 1) > 0) {
    }
  }
  void release() {
    for (int& fd : fds_)
      if (fd >= 0) close(std::exchange(fd, -1));
  }

 private:
  int fds_[2];
};

// `env`: more "NAME=value" settings for the run. `shell`: commands for a
// shell that then runs gleanrol in its place ("ulimit -f 8", say).
inline Spawned spawn_gleanrol(const fs::path& dir, const std::string& node, const fs::path& out,
                              StartGate* gate = nullptr, const std::vector<std::string>& env = {},
                              const std::string& shell = {}) {
  std::fflush(nullptr);
  Spawned s;
  s.pid = fork();
  if (s.pid == 0) {
    if (gate) gate->wait_in_child();
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDONLY);
    if (fd < 0 || null < 0 || chdir(dir.c_str()) != 0) _exit(121);
    dup2(null, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    signal(SIGPIPE, SIG_DFL);
    const std::string path = gleanrol_path();
    if (!shell.empty()) {
      const std::string script = shell + "; exec \"$0\" \"$1\" f";
      execl("/bin/sh", "sh", "-c", script.c_str(), path.c_str(), node.c_str(),
            static_cast<char*>(nullptr));
    }
    execl(path.c_str(), "gleanrol", node.c_str(), "f", static_cast<char*>(nullptr));
    _exit(122);
  }
  return s;
}

}  // namespace glean::faults
