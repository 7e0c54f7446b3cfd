#include "common/dos/dos_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/support/temp_dir.h"

namespace glean {
namespace {

namespace fs = std::filesystem;

struct DosPathTest : ::testing::Test {
  TempDir dir;
  std::string drive_c = dir / "drive_c";
  std::map<std::string, std::string> env{{"GLEAN_DRIVE_C", drive_c}};

  void SetUp() override {
    fs::create_directories(drive_c + "/wc30/Disp");
    fs::create_directories(drive_c + "/wc30/DISP");
    write_bytes(drive_c + "/wc30/activity.001", "log");
    write_bytes(drive_c + "/wc30/Disp/bull99.bbs", "old");
    fs::create_directories(dir / "sub");
    write_bytes(dir / "sub/Notes.Txt", "x");
  }
  HostPath resolve(std::string_view stored) {
    return resolve_dos_path(stored, [this](const char* name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    });
  }
};

TEST_F(DosPathTest, StoredPathsBecomeHostPaths) {
  struct Case {
    std::string stored, expected;  // expected relative to drive_c when it starts with '+'
  } cases[] = {
      // Letter case of existing components; trailing blanks of the whole path.
      {"C:\\WC30\\ACTIVITY.001", "+/wc30/activity.001"},
      {"C:\\WC30                                    ", "+/wc30"},
      // Trailing blanks of a component inside the path (a stored directory
      // followed by "\ACTIVITY.nnn").
      {"C:\\WC30                    \\ACTIVITY.001", "+/wc30/activity.001"},
      // An exact match wins over other spellings.
      {"C:\\WC30\\Disp\\BULL99.BBS", "+/wc30/Disp/bull99.bbs"},
      {"C:\\WC30\\DISP\\BULL99.BBS", "+/wc30/DISP/BULL99.BBS"},
      // A new file keeps the name as stored; so does all behind a missing directory.
      {"C:\\WC30\\NEW.BBS", "+/wc30/NEW.BBS"},
      {"C:\\WC30\\NoDir\\Disp\\X.BBS", "+/wc30/NoDir/Disp/X.BBS"},
      // Lower-case drive letter, forward slashes, a drive-relative path.
      {"c:/wc30/Activity.001", "+/wc30/activity.001"},
      {"C:WC30\\ACTIVITY.001", "+/wc30/activity.001"},
      {"C:\\", "+"},
      // No drive: relative to the current directory, or from the host's root.
      {"SUB\\NOTES.TXT", "sub/Notes.Txt"},
      {"sub\\..\\SUB\\notes.txt", "sub/../sub/Notes.Txt"},
      {dir.path() + "/SUB/NOTES.TXT", dir.path() + "/sub/Notes.Txt"},
      {"", ""},
      {"     ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const HostPath host = resolve(c.stored);
    EXPECT_TRUE(host.ok());
    const std::string expected =
        !c.expected.empty() && c.expected[0] == '+' ? drive_c + c.expected.substr(1) : c.expected;
    EXPECT_EQ(host.path, expected);
  }
}

TEST_F(DosPathTest, UnmappedDriveCannotBeOpened) {
  for (const char* stored : {"D:\\WC30\\ACTIVITY.001", "d:\\x"}) {
    const HostPath host = resolve(stored);
    EXPECT_FALSE(host.ok());
    EXPECT_EQ(host.unmapped_drive, 'D');
    EXPECT_EQ(open_dos_path(host, O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(open_error_text(host, ENOENT), "drive D: is not mapped (set GLEAN_DRIVE_D)");
  }
  env["GLEAN_DRIVE_C"] = "";
  EXPECT_FALSE(resolve("C:\\WC30").ok()) << "an empty variable maps nothing";
}

TEST_F(DosPathTest, OpenFindsTheFileWhateverItsCase) {
  const int fd = open_dos_path(resolve("C:\\WC30\\ACTIVITY.001   "), O_RDONLY);
  ASSERT_GE(fd, 0);
  char buffer[8] = {};
  EXPECT_EQ(read(fd, buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "log");
  close(fd);
}

TEST_F(DosPathTest, CurrentDirectoryNamesWhateverTheirCase) {
  EXPECT_EQ(find_in_current_dir("gleanrol.out"), "gleanrol.out") << "none: the name as given";
  write_bytes(dir / "GLEANROL.OUT", "");
  EXPECT_EQ(find_in_current_dir("gleanrol.out"), "GLEANROL.OUT");
  write_bytes(dir / "gleanrol.out", "");
  EXPECT_EQ(find_in_current_dir("gleanrol.out"), "gleanrol.out") << "exact match first";
  write_bytes(dir / "gleanset.001", "");
  EXPECT_EQ(find_in_current_dir("GLEANSET.001"), "gleanset.001");
}

// A DOS path whose backslashes the shell took: the quoted form to suggest is
// built from what was given where the drive's directories show where the
// backslashes were (any letter case, the longest reading, a last name that
// exists before one that does not), else a generic one.
TEST_F(DosPathTest, ADriveRelativePathIsGivenBackWithItsBackslashes) {
  fs::create_directories(drive_c + "/WC");
  fs::create_directories(drive_c + "/wc30/ARCH");
  write_bytes(drive_c + "/wc30/ARCHIVE.ZIP", "x");
  const std::string why =
      "a drive with no backslash after it (the shell took the backslashes of an unquoted DOS "
      "path): ";
  const struct {
    std::string given, before, said;
  } cases[] = {
      {"C:WC30DISPBULL98.BBS", "", "quote it, as in 'C:\\WC30\\DISP\\BULL98.BBS'"},
      {"c:wc30dispbull99.bbs", "--out ", "quote it, as in --out 'c:\\wc30\\disp\\bull99.bbs'"},
      {"C:WC30ACTIVITY.001", "", "quote it, as in 'C:\\WC30\\ACTIVITY.001'"},
      // ARCH is a directory, but ARCHIVE.ZIP is the file that is there.
      {"C:WC30ARCHIVE.ZIP", "", "quote it, as in 'C:\\WC30\\ARCHIVE.ZIP'"},
      {"C:wc30", "", "quote it, as in 'C:\\wc30'"},
      {"C:NOWHEREBULL.BBS", "", "quote it with its backslashes, as in 'C:\\DIR\\NAME'"},
      {"C:", "--out ", "quote it with its backslashes, as in --out 'C:\\DIR\\NAME'"},
      {"D:WC30DISPBULL98.BBS", "", "quote it with its backslashes, as in 'D:\\DIR\\NAME'"},
      {"C:WC30DISPIT'S.BBS", "", "quote it with its backslashes, as in 'C:\\DIR\\NAME'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(drive_relative_problem(c.given, c.before,
                                     [this](const char* name) -> const char* {
                                       auto it = env.find(name);
                                       return it == env.end() ? nullptr : it->second.c_str();
                                     }),
              why + c.said);
  }
}

}  // namespace
}  // namespace glean
