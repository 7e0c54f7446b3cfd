// The terminal display in a real terminal (tmux), through a small probe program.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/e2e/tmux_session.h"

namespace glean::e2e {
namespace {

class TerminalDisplayE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(TerminalDisplayE2E, ShowsTheScreenAndRestoresThePane) {
  TmuxSession s({TERM_PROBE_PATH});
  ASSERT_TRUE(s.wait_for_text("READY")) << s.text();
  const auto rows = s.rows();
  EXPECT_EQ(rows[0], "TERM PROBE");
  s.send_keys({"q"});
  EXPECT_EQ(s.wait_exit(), 0) << s.text();
  EXPECT_TRUE(s.wait_for_text_gone("TERM PROBE")) << s.text();
  EXPECT_NE(s.text().find("glean-e2e-shell"), std::string::npos) << s.text();
}

}  // namespace
}  // namespace glean::e2e
