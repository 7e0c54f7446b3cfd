// F1 in a real terminal: gleanset shows the help of the field being edited
// from the GLEANSET.HLP that the build made, pages with PgDn and leaves with
// Esc, the form coming back as it was.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "tests/support/tmux_session.h"

namespace glean::e2e {
namespace {

TEST(HelpE2E, F1OnAFieldShowsItsHelpPagesAndLeaves) {
  if (!TmuxSession::available())
    FAIL() << "tmux is not installed: the end-to-end tests drive the programs in it";
  TmuxSession s({GLEANSET_PATH});
  namespace fs = std::filesystem;
  fs::copy_file(fs::path(GLEAN_BINARY_DIR) / "bin" / "GLEANSET.HLP",
                fs::path(s.dir()) / "GLEANSET.HLP");
  fs::create_directories(fs::path(s.dir()) / "c" / "WC30" / "DISP");
  // The session started the program already; the help file is read only at F1.
  ASSERT_TRUE(s.wait_for_text("What Node are you configuring?")) << s.text();
  s.send_keys({"F1"});
  ASSERT_TRUE(s.wait_for_text("[ Help ]")) << s.text();
  EXPECT_NE(s.text().find("node"), std::string::npos) << s.text();
  s.send_keys({"Escape"});
  ASSERT_TRUE(s.wait_for_text_gone("[ Help ]")) << s.text();

  s.send_text("1");
  s.send_keys({"Enter"});
  ASSERT_TRUE(s.wait_for_text("B.B.S. Name ..................YOUR BBS NAME")) << s.text();
  // Down three fields to the activity log path (the first three are valid).
  s.send_keys({"Enter"});
  s.send_keys({"Enter"});
  s.send_keys({"Enter"});
  s.send_keys({"F1"});
  ASSERT_TRUE(s.wait_for_text("ACTIVITY LOG DRIVE & PATH")) << s.text();
  EXPECT_NE(s.text().find("PgDn"), std::string::npos) << s.text();
  s.send_keys({"PageDown"});
  ASSERT_TRUE(s.wait_for_text("ACTIVITY LOG DRIVE & PATH (continued)")) << s.text();
  EXPECT_NE(s.text().find("PgUp"), std::string::npos) << s.text();
  s.send_keys({"Escape"});
  ASSERT_TRUE(s.wait_for_text_gone("[ Help ]")) << s.text();
  EXPECT_NE(s.text().find("Activity Log Drive & Path.....C:\\WC30"), std::string::npos) << s.text();
  s.send_keys({"Escape"});
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
}  // namespace glean::e2e
