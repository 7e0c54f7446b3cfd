#include "tests/support/tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace glean::e2e {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);

// sh -c kWrapper MARKER STATUS_FILE PROGRAM ARGS...
// With GLEAN_E2E_KEEP_PANE set the shell stays (without output) once the
// status is written, so the pane's terminal modes can still be read: tmux
// resets them when a pane dies.
constexpr const char* kWrapper =
    "trap : HUP; status_file=$1; shift; printf '%s\\n' \"$0\"; \"$@\"; "
    "echo $? > \"$status_file.tmp\" && mv \"$status_file.tmp\" \"$status_file\"; "
    "if [ -n \"$GLEAN_E2E_KEEP_PANE\" ]; then exec sleep 600; fi";

// Runs argv (no shell), returns its standard output; throws when it fails and
// `check` is set. A command that starts the tmux server gets no pipe
// (`capture` off): the server would hold it open for its whole life.
std::string run(const std::vector<std::string>& argv, bool check, bool capture) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The tmux client needs a UTF-8 locale to hand back the pane's characters
  // as they are, and no $TMUX when the tests themselves run inside tmux.
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TMUX=", 5) != 0 && std::strncmp(*e, "LANG=", 5) != 0 &&
        std::strncmp(*e, "LC_ALL=", 7) != 0)
      env_text.emplace_back(*e);
  env_text.emplace_back("LANG=C.UTF-8");
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string output;
  if (rc == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, n);
  }
  close(out[0]);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  if (check && (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
    std::string line;
    for (const std::string& a : argv) line += a + " ";
    throw std::runtime_error("command failed: " + line);
  }
  return output;
}

std::string make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "glean-e2e-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

template <typename Pred>
bool poll_until(int timeout_ms, Pred pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace

bool TmuxSession::available() {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/tmux").c_str(), X_OK) == 0) return true;
  return false;
}

TmuxSession::TmuxSession(std::vector<std::string> command, TmuxOptions options)
    : options_(std::move(options)), dir_(make_temp_dir()) {
  socket_ = dir_ + "/tmux.sock";
  status_file_ = dir_ + "/exit.status";
  config_ = dir_ + "/tmux.conf";
  {
    std::ofstream conf(config_);
    conf << "set -g status off\n"         // the pane is the whole window: 80x25
         << "set -g remain-on-exit on\n"  // keep the pane to read the exit status
         << "set -g remain-on-exit-format ''\n"
         << "set -g escape-time 0\n"
         << "set -g history-limit 0\n"
         << "set -g default-terminal '" << options_.term << "'\n";
  }
  std::vector<std::string> args = {
      "new-session", "-d", "-s", target_, "-x", std::to_string(options_.cols), "-y",
      std::to_string(options_.rows), "-c", options_.dir.empty() ? dir_ : options_.dir, "-e",
      "LANG=" + options_.lang, "-e", "LC_ALL=",
      // Sanitizer builds: leaks inside ncurses are not ours (the
      // full stacks let the suppressions see the library).
      "-e",
      "LSAN_OPTIONS=fast_unwind_on_malloc=0:suppressions=" GLEAN_SOURCE_DIR
      "/tests/support/lsan.supp"};
  for (const std::string& e : options_.env) {
    args.push_back("-e");
    args.push_back(e);
  }
  if (options_.keep_pane) args.insert(args.end(), {"-e", "GLEAN_E2E_KEEP_PANE=1"});
  // A shell prints the marker, runs the program and writes its exit status to
  // a file (tmux itself sometimes leaves a fast-ending pane unreaped, without a
  // status). The shell's HUP trap lets it outlive a hang-up to write the
  // status; the program starts with default signal actions all the same.
  args.insert(args.end(), {"/bin/sh", "-c", kWrapper, options_.marker, status_file_});
  args.insert(args.end(), command.begin(), command.end());
  tmux(args, true, false);
}

TmuxSession::~TmuxSession() {
  tmux({"kill-server"}, false, false);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string TmuxSession::tmux(std::vector<std::string> args, bool check, bool capture) {
  args.insert(args.begin(), {"tmux", "-u", "-S", socket_, "-f", config_});
  return run(args, check, capture);
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", target_};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux(args);
}

void TmuxSession::send_text(std::string_view text) {
  tmux({"send-keys", "-t", target_, "-l", std::string(text)});
}

std::vector<std::string> TmuxSession::rows() {
  std::stringstream in(tmux({"capture-pane", "-p", "-t", target_}, false));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  lines.resize(std::max<size_t>(lines.size(), options_.rows));
  return lines;
}

std::string TmuxSession::text() { return tmux({"capture-pane", "-p", "-t", target_}, false); }

std::string TmuxSession::text_with_attributes() {
  return tmux({"capture-pane", "-p", "-e", "-t", target_}, false);
}

bool TmuxSession::wait_for_text(std::string_view wanted, int timeout_ms) {
  return poll_until(timeout_ms, [&] { return text().find(wanted) != std::string::npos; });
}

bool TmuxSession::wait_for_text_gone(std::string_view unwanted, int timeout_ms) {
  return poll_until(timeout_ms, [&] { return text().find(unwanted) == std::string::npos; });
}

bool TmuxSession::exited() { return std::filesystem::exists(status_file_); }

std::optional<int> TmuxSession::wait_exit(int timeout_ms) {
  if (!poll_until(timeout_ms, [&] { return exited(); })) return std::nullopt;
  int status = -1;
  std::ifstream(status_file_) >> status;
  return status;
}

std::string TmuxSession::pane_format(const std::string& format) {
  std::string out = tmux({"display-message", "-p", "-t", target_, format}, false);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void TmuxSession::resize(int cols, int rows) {
  tmux({"resize-window", "-t", target_, "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

void TmuxSession::hang_up() { tmux({"kill-session", "-t", target_}, false); }

}  // namespace glean::e2e
