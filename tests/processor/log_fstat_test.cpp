// A log whose fstat fails: both programs that read activity logs report the
// failure (EIO here), never what the unfilled buffer seemed to say.
#include <gtest/gtest.h>

#include "tests/support/fault_support.h"

namespace glean::faults {
namespace {

const std::string kPreload = std::string("LD_PRELOAD=") + LOG_FSTAT_FAILURE_PATH;
// Under AddressSanitizer its runtime need not come first for this module.
const std::string kAsan = "ASAN_OPTIONS=verify_asan_link_order=0";

class LogFstatTest : public BoardTest {};

TEST_F(LogFstatTest, GleanrolReportsTheFailedLook) {
  write_record("GLEANSET.001", board_record("001"));
  write_bytes("c/WC30/ACTIVITY.001", make_activity_log(1, 2, 1).log);
  EXPECT_EQ(spawn_gleanrol(dir_, "001", dir_ / "console.txt", nullptr, {kPreload, kAsan}).wait(),
            1);
  const std::string said = file_bytes(dir_ / "console.txt");
  EXPECT_NE(said.find("Cannot open activity log " + (drive_ / "WC30/ACTIVITY.001").string() +
                      ": Input/output error\n"),
            std::string::npos)
      << said;
}

TEST_F(LogFstatTest, GleantopReportsTheFailedLook) {
  write_record("GLEANSET.001", board_record("001"));
  write_bytes("c/WC30/ACTIVITY.001", make_activity_log(1, 2, 1).log);
  const std::string gleantop = std::string(GLEAN_BINARY_DIR) + "/bin/gleantop";
  const int status = std::system(
      (kPreload + " " + kAsan + " " + gleantop + " import 001 > out.txt 2> err.txt").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(file_bytes("err.txt"),
            "gleantop: node 001: " + (drive_ / "WC30/ACTIVITY.001").string() +
                ": cannot open the activity log: Input/output error\n");
}

}  // namespace
}  // namespace glean::faults
