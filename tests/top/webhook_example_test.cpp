// examples/post-upload-webhook.sh, as gleantop uploads --exec runs it: the
// upload's fields reach the chat as JSON text (a caller's quotes and $(...)
// as characters), and a chat that refuses the post fails the command, so the
// upload stays for the next run. A web server of the test's own on the
// loopback address takes the post.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <future>

#include "common/dos/unique_fd.h"
#include "tests/support/programs_on_path.h"
#include "tests/top/top_test_support.h"

namespace glean::top_test {
namespace {

// One HTTP request on 127.0.0.1 answered with `status`; the request as it came.
class OneRequestServer {
 public:
  explicit OneRequestServer(int status) {
    listener_ = UniqueFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_.get(), 1) != 0 ||
        getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    request_ = std::async(std::launch::async, [this, status] { return serve(status); });
  }
  int port() const { return port_; }
  std::string request() { return request_.valid() ? request_.get() : ""; }

 private:
  std::string serve(int status) {
    pollfd p{listener_.get(), POLLIN, 0};
    if (poll(&p, 1, 20000) != 1) return {};
    const UniqueFd client(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    std::string in;
    char buffer[4096];
    // Headers, then as many bytes as Content-Length says.
    for (;;) {
      const ssize_t n = read(client.get(), buffer, sizeof buffer);
      if (n <= 0) break;
      in.append(buffer, static_cast<size_t>(n));
      const size_t end = in.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      const size_t length_at = in.find("Content-Length: ");
      const size_t length =
          length_at == std::string::npos ? 0 : std::stoul(in.substr(length_at + 16));
      if (in.size() >= end + 4 + length) break;
    }
    const std::string reply = "HTTP/1.1 " + std::to_string(status) +
                              " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)!write(client.get(), reply.data(), reply.size());
    return in;
  }

  UniqueFd listener_;
  int port_ = 0;
  std::future<std::string> request_;
};

TEST(WebhookExample, PostsEachUploadAsJsonTextAndFailsWhenTheChatRefuses) {
  for (const char* tool : {"curl", "jq"})
    ASSERT_FALSE(find_on_path({tool}).empty()) << "this test needs " << tool << " on PATH";
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("Bob", "O'Neil\"$(touch", "03-15-96"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  ASSERT_EQ(board.run({"uploads", "--new", "--mark", "chat"}).status, 0);
  board.append_log("001", upload("$(id).ZIP"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  const std::string script = std::string(GLEAN_SOURCE_DIR) + "/examples/post-upload-webhook.sh";
  for (const int status : {500, 204}) {
    SCOPED_TRACE(status);
    OneRequestServer chat(status);
    ASSERT_NE(chat.port(), 0);
    setenv("WEBHOOK_URL", ("http://127.0.0.1:" + std::to_string(chat.port()) + "/hook").c_str(), 1);
    const RunResult r =
        board.run({"uploads", "--new", "--mark", "chat", "--exec", "sh '" + script + "'"});
    unsetenv("WEBHOOK_URL");
    const std::string request = chat.request();
    EXPECT_THAT(request, testing::StartsWith("POST /hook "));
    EXPECT_THAT(request,
                testing::HasSubstr("New upload on node 001: $(id).ZIP by Bob O'Neil\\\"$(touch"));
    EXPECT_EQ(r.status, status == 204 ? 0 : 1) << r.err;
  }
  // Taken once: nothing is left for the mark.
  EXPECT_EQ(board.run({"uploads", "--new", "--mark", "chat"}).out, "");
}

}  // namespace
}  // namespace glean::top_test
