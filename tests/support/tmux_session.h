#pragma once
// End-to-end test harness: a program run in a detached tmux session, as a
// person would use it in a terminal. Each session has its own tmux server on a
// private socket in its own temporary directory (never the user's server), and
// the server is killed when the session object goes.
//
//   TmuxSession s({gleanrol_path(), "001"}, {.term = "screen"});
//   ASSERT_TRUE(s.wait_for_text("Press a key to continue"));
//   s.send_keys({"Enter"});
//   EXPECT_EQ(s.wait_exit(), 0);
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glean::e2e {

struct TmuxOptions {
  std::string term = "tmux-256color";  // TERM inside the pane
  int cols = 80;
  int rows = 25;
  std::string lang = "C.UTF-8";    // LANG inside the pane ("C" for a non-UTF-8 run)
  std::vector<std::string> env{};  // more "NAME=value" for the program
  std::string dir{};               // working directory; empty: the session's temporary directory
  // Printed before the program starts, to see that the pane is restored after it.
  std::string marker = "glean-e2e-shell";
  // Keep the pane alive after the program ended, to read its terminal modes
  // with pane_format().
  bool keep_pane = false;
};

class TmuxSession {
 public:
  // Whether tmux can be run here (tests skip without it).
  static bool available();

  TmuxSession(std::vector<std::string> command, TmuxOptions options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The session's temporary directory (the program's working directory unless
  // options.dir says otherwise); removed with the session.
  const std::string& dir() const { return dir_; }
  const TmuxOptions& options() const { return options_; }

  // Keys by tmux name: "Enter", "Escape", "F1", "M-x", "C-c", "BTab", "y" ...
  void send_keys(const std::vector<std::string>& keys);
  // Text typed literally.
  void send_text(std::string_view text);

  // The pane's rows (trailing blanks trimmed), or with colour and attribute
  // escape sequences.
  std::vector<std::string> rows();
  std::string text();
  std::string text_with_attributes();
  // Polls the pane until `text` appears (or is gone) or timeout_ms passes.
  bool wait_for_text(std::string_view text, int timeout_ms = 10000);
  bool wait_for_text_gone(std::string_view text, int timeout_ms = 10000);

  // The program's exit status once it has ended (128 + signal when a signal
  // ended it), or nothing after timeout_ms.
  std::optional<int> wait_exit(int timeout_ms = 10000);
  bool exited();

  // A tmux format expanded for the pane ("#{alternate_on}", "#{pane_title}"):
  // the terminal modes the program left behind.
  std::string pane_format(const std::string& format);

  void resize(int cols, int rows);
  // Closes the pane's terminal, as closing a terminal window does (SIGHUP).
  void hang_up();

 private:
  std::string tmux(std::vector<std::string> args, bool check = true, bool capture = true);

  TmuxOptions options_;
  std::string dir_;
  std::string socket_;
  std::string config_;
  std::string status_file_;
  std::string target_ = "glean";
};

}  // namespace glean::e2e
