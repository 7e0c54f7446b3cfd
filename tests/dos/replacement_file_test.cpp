// ReplacementFile: the new text beside the old file, in its place only at
// commit(); the old file's mode and links kept; files a user may not replace
// refused, and the cases written in place.
#include "common/dos/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/fault_support.h"
#include "tests/support/temp_dir.h"

namespace glean {
namespace {

namespace fs = std::filesystem;

bool put(const UniqueFd& fd, std::string_view text) {
  return write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

size_t entries(const std::string& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(ReplacementFileTest, TheOldFileStaysWholeUntilCommitThenTheNewOneHasItsModeAndPlace) {
  TempDir dir;
  write_bytes("BULL.BBS", "old\r\n");
  fs::permissions("BULL.BBS",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("BULL.BBS", "LINK.BBS");
  {
    ReplacementFile file(dir / "LINK.BBS");
    ASSERT_TRUE(file.is_open()) << std::strerror(file.error());
    EXPECT_EQ(file.target(), dir / "BULL.BBS") << "the link's file is replaced";
    ASSERT_TRUE(put(file.writer_fd(), "new\r\n"));
    EXPECT_EQ(file_bytes("BULL.BBS"), "old\r\n");
    EXPECT_EQ(entries(dir.path()), 3u) << "the new text in a file beside it";
    EXPECT_EQ(file.commit(), 0);
  }
  EXPECT_EQ(file_bytes("BULL.BBS"), "new\r\n");
  EXPECT_TRUE(fs::is_symlink("LINK.BBS"));
  EXPECT_EQ(fs::status("BULL.BBS").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(dir.path()), 2u);
}

TEST(ReplacementFileTest, DroppedTextLeavesTheOldFileAndNothingBeside) {
  TempDir dir;
  write_bytes("BULL.BBS", "old\r\n");
  for (bool discard : {true, false}) {
    SCOPED_TRACE(discard ? "discard()" : "destroyed without commit()");
    ReplacementFile file(dir / "BULL.BBS");
    ASSERT_TRUE(put(file.writer_fd(), "half a"));
    if (discard) {
      file.discard();
      EXPECT_EQ(entries(dir.path()), 1u);
    }
  }
  EXPECT_EQ(file_bytes("BULL.BBS"), "old\r\n");
  EXPECT_EQ(entries(dir.path()), 1u);
}

// With the rights of an ordinary user: a read-only file is refused as an open
// would refuse it; a writable file in a directory that takes no new file is
// written in place and cut to its new length; a FIFO without reader fails at
// once with O_NONBLOCK; a new file gets the mode a creating open gives it.
TEST(ReplacementFileTest, WhatAUserMayNotReplaceAndWhatIsWrittenInPlace) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  write_bytes("READONLY.BBS", "old\r\n");
  fs::permissions("READONLY.BBS",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory("locked");
  write_bytes("locked/BULL.BBS", "a long old text\r\n");
  fs::permissions("locked/BULL.BBS", fs::perms::all);
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
  ASSERT_EQ(mkfifo("FIFO.BBS", 0666), 0);
  fs::permissions("FIFO.BBS", fs::perms::all);
  const std::string path = dir.path();
  const int status = faults::as_ordinary_user([&path] {
    if (ReplacementFile(path + "/READONLY.BBS").error() != EACCES) return 1;
    ReplacementFile in_place(path + "/locked/BULL.BBS");
    if (!in_place.is_open() || !in_place.in_place()) return 2;
    if (!put(in_place.writer_fd(), "new\r\n") || in_place.commit() != 0) return 3;
    if (ReplacementFile(path + "/FIFO.BBS", O_NONBLOCK).error() != ENXIO) return 4;
    umask(022);
    ReplacementFile fresh(path + "/NEW.BBS");
    if (!put(fresh.writer_fd(), "new\r\n") || fresh.commit() != 0) return 5;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(file_bytes("READONLY.BBS"), "old\r\n");
  EXPECT_EQ(file_bytes("locked/BULL.BBS"), "new\r\n");
  EXPECT_EQ(file_bytes("NEW.BBS"), "new\r\n");
  EXPECT_EQ(fs::status("NEW.BBS").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                     fs::perms::group_read |
                                                     fs::perms::others_read);
  fs::permissions("locked", fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
}  // namespace glean
