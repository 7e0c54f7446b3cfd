// `gleantop uploads --new --exec` killed (SIGKILL) while its command has an
// upload: the next run hands that upload on again and every later one, and
// none that was delivered before the kill; a kill repeats, never skips.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/top/top_test_support.h"

namespace glean::top_test {
namespace {

const std::string kGleantop = std::string(GLEAN_BINARY_DIR) + "/bin/gleantop";

std::string upload_at(std::string_view file, std::string_view time) {
  return std::string(time) + " * File [" + std::string(file) +
         "] UPLOADED via Ymodem in 2:13 (CPS = 228)\r\n";
}

pid_t start_uploads(const std::string& command) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::string args[] = {kGleantop, "uploads", "--new", "--mark", "chat", "--exec", command};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), args[5].data(), args[6].data(), nullptr};
    execv(kGleantop.c_str(), argv);
    _exit(127);
  }
  return pid;
}

// Waits up to 20 s for `done` to hold.
template <typename Done>
bool wait_until(Done done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string bytes_if_there(const std::filesystem::path& path) {
  return std::filesystem::exists(path) ? file_bytes(path) : std::string();
}

TEST(NewUploadsKilled, TheUploadBeingHandedOnComesAgainAndNoneIsSkipped) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("Amy", "Able") + upload_at("FIRST.ZIP", "08:50"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  ASSERT_EQ(board.run({"uploads", "--new", "--mark", "chat"}).status, 0);  // the mark, at FIRST
  board.append_log("001", sign_on("Bob", "Baker", "03-16-96") + upload_at("A.ZIP", "10:05") +
                              upload_at("B.ZIP", "10:06") + upload_at("C.ZIP", "10:07"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);

  // The command takes A, then hangs on B (its pid kept, to end it after).
  const pid_t pid = start_uploads(
      "echo \"$GLEAN_UPLOAD_FILE\" >> got.txt; [ \"$GLEAN_UPLOAD_FILE\" != B.ZIP ] || "
      "{ echo $$ > hung.pid; exec sleep 60; }");
  const std::filesystem::path got = board.dir() / "got.txt", hung_pid = board.dir() / "hung.pid";
  const bool hung = wait_until([&] {
    const std::string pid_text = bytes_if_there(hung_pid);
    return bytes_if_there(got) == "A.ZIP\nB.ZIP\n" && pid_text.ends_with('\n');
  });
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (hung) kill(std::stoi(file_bytes(hung_pid)), SIGKILL);
  ASSERT_TRUE(hung) << "the command never had B.ZIP";
  EXPECT_TRUE(WIFSIGNALED(status));

  const RunResult again = board.run({"uploads", "--new", "--mark", "chat", "--format", "text"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out,
            "1996-03-16 10:06  node 001  Bob Baker  B.ZIP\n"
            "1996-03-16 10:07  node 001  Bob Baker  C.ZIP\n");
}

}  // namespace
}  // namespace glean::top_test
