// gleantop watch as systemd runs it: a log that changes is imported once it
// is quiet and the bulletin made again; the faults it lives through (a log
// rotated or gone, a record changed or removed, the store locked by a manual
// import, a full disk, a configuration made wrong before SIGHUP); SIGTERM
// ends it with 0.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "common/dos/fixed_text.h"
#include "common/dos/unique_fd.h"
#include "tests/support/small_disk.h"
#include "tests/top/store_query.h"
#include "tests/top/top_test_support.h"
#include "tests/top/watch_process.h"
#include "top/schema.h"
#include "top/sqlite_db.h"

namespace glean::top_test {
namespace {

namespace fs = std::filesystem;

const std::string kQuickWatch = "[watch]\nquiet = 0.2\npoll = 1\nretry = 1\n";

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Lines added to the end of a log, as the board writes them (a rewrite of the
// whole file could be read while it is empty).
void append_to(const std::string& path, std::string_view lines) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
}
void append_log(const Board& board, std::string_view node, std::string_view lines) {
  append_to(board.log_path(node), lines);
}

// gleantop status once its output holds `part`, which the watch keeps just
// after it says its line (asked again for up to 10 s).
RunResult status_with(const Board& board, const std::vector<std::string>& args,
                      const std::string& part) {
  RunResult r;
  for (int i = 0; i < 100; ++i) {
    r = board.run(args);
    if (contains(r.out, part)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return r;
}

// Node 001 with one transfer (FIRST.ZIP) in its log, and quick timings.
void one_node(Board& board, const std::string& more_config = "") {
  board.add_node("001");
  board.write_log("001", sign_on("JOHN", "DOE") + download("FIRST.ZIP"));
  write_bytes("glean.toml", kQuickWatch + more_config);
}

// Holds the store's write lock, as a manual import does, while `meanwhile` runs.
void with_store_locked(const std::function<void()>& meanwhile) {
  Database db(kStoreName, false, kBusyTimeoutMs);
  WriteTransaction lock(db);
  meanwhile();
  lock.commit();
}

// Fills the disk that `dir` is on to its last byte, with the file `dir/filler`.
void fill_disk(const std::string& dir) {
  UniqueFd filler(open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0644));
  const std::string block(65536, 'x');
  while (write(filler.get(), block.data(), block.size()) > 0) {
  }
  while (write(filler.get(), block.data(), 1) > 0) {
  }
}

int64_t transfers_of(const std::string& file) {
  return store_integer(
      ("SELECT count(*) FROM transfers t JOIN files f ON f.id = t.file_id WHERE f.name = '" + file +
       "'")
          .c_str());
}

TEST(Watch, ImportsAChangedLogOnceQuietAndWritesTheBulletinAgain) {
  Board board;
  one_node(board, "[[bulletin]]\nnode = \"1\"\npath = 'C:\\WC30\\DISP\\BULL98.BBS'\n");
  WatchProcess watch;
  watch.wait_for("gleantop: node 001: 1 transfer imported (a new log)");
  const size_t first = static_cast<size_t>(watch.wait_for("BULL98.BBS"));
  EXPECT_TRUE(contains(file_bytes(board.dir() / "c/WC30/DISP/BULL98.BBS"), "JOHN"));

  // Written in two pieces: one import of both, after the log is quiet.
  append_log(board, "001", sign_on("MARY", "ROE"));
  append_log(board, "001", download("SECOND.ZIP"));
  const int imported = watch.wait_for("gleantop: node 001: 1 transfer imported", first + 1);
  watch.wait_for("BULL98.BBS", static_cast<size_t>(imported));
  EXPECT_TRUE(contains(file_bytes(board.dir() / "c/WC30/DISP/BULL98.BBS"), "MARY"));
  EXPECT_EQ(transfers_of("SECOND.ZIP"), 1);

  EXPECT_EQ(watch.stop(SIGTERM), 0);
  EXPECT_TRUE(contains(watch.all(), "gleantop: watch: SIGTERM: stopped"));
  const RunResult status = board.run({"status"});
  EXPECT_EQ(status.status, 0) << status.out;
  EXPECT_TRUE(contains(status.out, "by watch: 1 transfer added")) << status.out;
  EXPECT_TRUE(contains(status.out, "  watch: ")) << status.out;
}

// A log written more often than the quiet moment, without a pause, is
// imported all the same, a few moments after its first change at the latest.
TEST(Watch, ALogWrittenWithoutAPauseIsImportedWhileItIsWritten) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("JOHN", "DOE") + download("FIRST.ZIP"));
  write_bytes("glean.toml", "[watch]\nquiet = 0.4\npoll = 1\nretry = 1\n");
  WatchProcess watch;
  const size_t first =
      static_cast<size_t>(watch.wait_for("gleantop: node 001: 1 transfer imported (a new log)"));
  // A line every 0.1 s for 6 s: never quiet for 0.4 s, and imported within
  // 5 quiet moments (2 s) of the first of them, again and again.
  append_log(board, "001", sign_on("MARY", "ROE") + download("WHILE.ZIP"));
  bool stored_while_written = false;
  for (int i = 0; i < 60; ++i) {
    append_log(board, "001", other());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (i >= 35 && !stored_while_written) stored_while_written = transfers_of("WHILE.ZIP") == 1;
  }
  EXPECT_TRUE(stored_while_written) << watch.all().substr(first);
  EXPECT_EQ(watch.stop(SIGTERM), 0);
}

TEST(Watch, AnOutputThatFailedIsMadeAgainAtTheNextChange) {
  Board board;
  // The bulletin's directory is not there yet.
  one_node(board, "[[bulletin]]\nnode = \"1\"\npath = 'C:\\LATER\\BULL98.BBS'\n");
  WatchProcess watch;
  size_t at =
      static_cast<size_t>(watch.wait_for("bulletin C:\\LATER\\BULL98.BBS: failed: tried again"));

  fs::create_directories(board.dir() / "c/LATER");
  append_log(board, "001", download("SECOND.ZIP"));
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported", at + 1));
  watch.wait_for("c/LATER/BULL98.BBS: ", at + 1);
  EXPECT_TRUE(contains(file_bytes(board.dir() / "c/LATER/BULL98.BBS"), "JOHN"));
  EXPECT_EQ(watch.stop(SIGTERM), 0);
}

// An output that fails the same way at each retry is said once, not once a
// retry; a new failure of it is said, and so is the same one after it was made.
TEST(Watch, AnOutputsSameFailureIsSaidOnce) {
  Board board;
  one_node(board, "[[bulletin]]\nnode = \"1\"\npath = 'C:\\LATER\\BULL98.BBS'\n");
  WatchProcess watch;
  size_t at =
      static_cast<size_t>(watch.wait_for("bulletin C:\\LATER\\BULL98.BBS: failed: tried again"));
  // Past a few retries (one a second), and a change of the log.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  append_log(board, "001", download("SECOND.ZIP"));
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported", at + 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(count_of(watch.all(), "BULL98.BBS: failed"), 1) << watch.all();

  fs::create_directories(board.dir() / "c/LATER");
  at = static_cast<size_t>(watch.wait_for("c/LATER/BULL98.BBS: ", at + 1));
  fs::remove_all(board.dir() / "c/LATER");
  append_log(board, "001", download("THIRD.ZIP"));
  watch.wait_for("BULL98.BBS: failed", at + 1);
  EXPECT_EQ(count_of(watch.all(), "BULL98.BBS: failed"), 2) << watch.all();
  EXPECT_EQ(watch.stop(SIGTERM), 0);
}

// What the watch did last, as gleantop status tells it, includes the outputs
// that followed the import: a bulletin that failed is shown until it is made.
TEST(Watch, StatusTellsWhatTheOutputsAfterTheImportDid) {
  Board board;
  one_node(board, "[[bulletin]]\nnode = \"1\"\npath = 'C:\\LATER\\BULL98.BBS'\n");
  WatchProcess watch;
  size_t at =
      static_cast<size_t>(watch.wait_for("bulletin C:\\LATER\\BULL98.BBS: failed: tried again"));
  const std::string failure =
      "\"action\": \"node 001: 1 transfer imported (a new log); then failed: "
      "bulletin C:\\\\LATER\\\\BULL98.BBS (tried again at the next change)\", \"ok\": false}";
  const auto failed = status_with(board, {"status", "--format", "json"}, failure);
  EXPECT_TRUE(contains(failed.out, failure)) << failed.out;

  fs::create_directories(board.dir() / "c/LATER");
  append_log(board, "001", download("SECOND.ZIP"));
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported", at + 1));
  watch.wait_for("c/LATER/BULL98.BBS: ", at + 1);
  const std::string done =
      ": node 001: 1 transfer imported; then made bulletin C:\\LATER\\BULL98.BBS\n";
  const auto made = status_with(board, {"status"}, done);
  EXPECT_TRUE(contains(made.out, done)) << made.out;
  EXPECT_EQ(watch.stop(SIGTERM), 0);
}

// An upload announced by a command that fails is handed to it again at the
// next change, once it works; one that hangs is ended after its timeout.
TEST(Watch, AnAnnouncementThatFailsIsRetriedAndOneThatHangsIsEnded) {
  Board board;
  one_node(board,
           "[[announce]]\nmark = \"chat\"\ncommand = \"test ! -e fail && cat >> announced\"\n"
           "timeout = 5\n"
           "[[announce]]\nmark = \"slow\"\ncommand = \"test ! -e hang || sleep 60\"\n"
           "timeout = 1\n");
  WatchProcess watch;
  size_t at = static_cast<size_t>(watch.wait_for("announcements of mark slow"));

  write_bytes("fail", "");
  write_bytes("hang", "");
  append_log(board, "001", upload("NEW1.ZIP"));
  at = static_cast<size_t>(watch.wait_for("announcements of mark chat: failed", at + 1));
  at = static_cast<size_t>(watch.wait_for("announcements of mark slow: failed", at + 1));
  EXPECT_FALSE(fs::exists("announced"));

  fs::remove("fail");
  fs::remove("hang");
  append_log(board, "001", upload("NEW2.ZIP"));
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported", at + 1));
  at = static_cast<size_t>(watch.wait_for("announcements of mark slow", at + 1));

  // SIGTERM while a command hangs: it is ended at its time, then the watch.
  write_bytes("hang", "");
  append_log(board, "001", upload("NEW3.ZIP"));
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported", at + 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(watch.stop(SIGTERM), 0);
  EXPECT_LT(watch.wait_for("timed out", at + 1), watch.wait_for("SIGTERM: stopped", at + 1));
  const std::string announced = file_bytes("announced");
  EXPECT_EQ(count_of(announced, "NEW1.ZIP"), 1) << announced;
  EXPECT_EQ(count_of(announced, "NEW2.ZIP"), 1) << announced;
  EXPECT_LT(announced.find("NEW1.ZIP"), announced.find("NEW2.ZIP"));
}

TEST(Watch, ALogMovedAsideRemovedOrReplacedIsFollowed) {
  Board board;
  one_node(board);
  WatchProcess watch;
  size_t at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported (a new log)"));

  // Moved aside: the node's import fails, and the watch goes on.
  fs::rename(board.log_path("001"), board.log_path("001") + ".OLD");
  at = static_cast<size_t>(watch.wait_for("gleantop: node 001: ", at + 1));
  EXPECT_TRUE(contains(watch.all(), "ACTIVITY.001")) << watch.all();
  // A new log in its place is read from its start.
  board.write_log("001", sign_on("MARY", "ROE") + download("SECOND.ZIP"));
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported (a new log)", at + 1));

  // Replaced by a rename over it (as an editor or a rotation does).
  write_bytes(board.log_path("001") + ".NEW", sign_on("ANN", "LEE") + download("THIRD.ZIP"));
  fs::rename(board.log_path("001") + ".NEW", board.log_path("001"));
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported (a new log)", at + 1));

  // Removed, then made again.
  fs::remove(board.log_path("001"));
  at = static_cast<size_t>(watch.wait_for("gleantop: node 001: ", at + 1));
  board.write_log("001", sign_on("BOB", "KAY") + download("FOURTH.ZIP"));
  watch.wait_for("node 001: 1 transfer imported (a new log)", at + 1);
  for (const char* file : {"FIRST.ZIP", "SECOND.ZIP", "THIRD.ZIP", "FOURTH.ZIP"})
    EXPECT_EQ(transfers_of(file), 1) << file;
  EXPECT_EQ(watch.stop(SIGTERM), 0);
}

// A record that changes is read again by the outputs too, with no new line in
// any log: the bulletin shows the board's new name.
TEST(Watch, ARecordThatChangesMakesTheOutputsAgain) {
  Board board;
  one_node(board, "[[bulletin]]\nnode = \"1\"\npath = 'C:\\WC30\\DISP\\BULL98.BBS'\n");
  WatchProcess watch;
  const size_t at = static_cast<size_t>(watch.wait_for("BULL98.BBS: "));
  EXPECT_TRUE(contains(file_bytes(board.dir() / "c/WC30/DISP/BULL98.BBS"), "COPPERPOT BBS"));

  board.add_node("001", "Glean", "Roller", "TINCAN BBS");
  watch.wait_for("BULL98.BBS: ", at + 1);
  EXPECT_TRUE(contains(file_bytes(board.dir() / "c/WC30/DISP/BULL98.BBS"), "TINCAN BBS"));
  EXPECT_EQ(watch.stop(SIGTERM), 0);
}

// A log moved aside (the nightly pass) stays away until the board's next
// call: no failed import for a monitor to be told of each night; a log
// directory that is not there (a drive not mounted) is one.
TEST(Watch, ALogMovedAsideIsWaitedForAndNoFailure) {
  Board board;
  one_node(board);
  WatchProcess watch;
  size_t at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported (a new log)"));
  fs::rename(board.log_path("001"), board.log_path("001") + ".20270102");
  at = static_cast<size_t>(watch.wait_for("ACTIVITY.001: no log there now", at + 1));
  const auto waiting = status_with(board, {"status"}, "no log there now");
  EXPECT_EQ(waiting.status, 0) << waiting.out << waiting.err;
  EXPECT_TRUE(contains(waiting.out, "ACTIVITY.001, not there now\n")) << waiting.out;
  EXPECT_TRUE(contains(waiting.out, "no log there now")) << waiting.out;

  board.write_log("001", sign_on("MARY", "ROE") + download("SECOND.ZIP"));
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported (a new log)", at + 1));

  fs::rename(board.dir() / "c/WC30", board.dir() / "c/UNMOUNTED");
  at = static_cast<size_t>(watch.wait_for("cannot open the activity log", at + 1));
  EXPECT_EQ(watch.stop(SIGTERM), 0);
  EXPECT_EQ(board.run({"status"}).status, 1);
}

TEST(Watch, ANodeRecordThatChangesOrIsRemovedIsFollowed) {
  Board board;
  one_node(board);
  WatchProcess watch;
  size_t at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported (a new log)"));

  // The record now names a log in another directory: that one is followed.
  NodeConfig c{};
  ASSERT_TRUE(read_node_config("001", c).ok());
  set_field(c.activity_log_path, "C:\\OTHER");
  fs::create_directories(board.dir() / "c/OTHER");
  write_bytes(board.dir() / "c/OTHER/ACTIVITY.001",
              sign_on("MARY", "ROE") + download("SECOND.ZIP"));
  write_bytes(board.dir() / "GLEANSET.001.NEW",
              std::string_view(reinterpret_cast<const char*>(&c), sizeof c));
  fs::rename(board.dir() / "GLEANSET.001.NEW", board.dir() / "GLEANSET.001");
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported (a new log)", at + 1));
  append_to(board.dir() / "c/OTHER/ACTIVITY.001", download("THIRD.ZIP"));
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported", at + 1));
  EXPECT_EQ(transfers_of("THIRD.ZIP"), 1);

  // Removed: said once; the watch goes on and takes it back when it returns.
  fs::remove(board.dir() / "GLEANSET.001");
  board.add_node("002");
  board.write_log("002", sign_on("ANN", "LEE") + download("FOURTH.ZIP"));
  at = static_cast<size_t>(watch.wait_for("node 002: 1 transfer imported (a new log)", at + 1));
  append_log(board, "002", download("FIFTH.ZIP"));
  watch.wait_for("node 002: 1 transfer imported", at + 1);
  EXPECT_EQ(watch.stop(SIGTERM), 0);
}

// The import waits for a manual import's lock and then goes on; a SIGTERM
// that comes meanwhile ends the watch after that step, with 0.
TEST(Watch, AStoreLockedByAManualImportIsWaitedForAndSigtermFinishesTheStep) {
  Board board;
  one_node(board);
  WatchProcess watch;
  const size_t at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported"));
  with_store_locked([&] {
    append_log(board, "001", download("SECOND.ZIP"));
    // Past the quiet moment, and the second the last action waits to be kept.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(watch.line_count(), at + 1) << watch.all();
    kill(watch.pid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  EXPECT_EQ(watch.stop(SIGTERM), 0);
  const int imported = watch.wait_for("node 001: 1 transfer imported", at + 1);
  EXPECT_GT(watch.wait_for("SIGTERM: stopped", at + 1), imported);
  EXPECT_EQ(transfers_of("SECOND.ZIP"), 1);
}

TEST(Watch, AFullDiskIsSaidAndTheStoreTakesTheChangeWhenThereIsRoomAgain) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("JOHN", "DOE") + download("FIRST.ZIP"));
  // The board's directory (records, store) on a disk of its own.
  SmallDisk disk(board.dir() / "board", "4m");
  ASSERT_TRUE(disk.mounted()) << disk.why_not();
  fs::copy_file(board.dir() / "GLEANSET.001", board.dir() / "board/GLEANSET.001");
  write_bytes(board.dir() / "board/glean.toml", kQuickWatch);
  WatchProcess watch({}, board.dir() / "board");
  size_t at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported"));

  fill_disk(board.dir() / "board");
  // Appended in one write, as the board adds lines: a rewrite of the whole
  // log could be read while it is part written, and be taken as another log.
  std::string more;
  for (int i = 0; i < 2000; ++i)
    more += download(std::string("F").append(std::to_string(i)).append(".ZIP"));
  append_log(board, "001", more);
  at = static_cast<size_t>(watch.wait_for("node 001: tried again at the next change", at + 1));
  // SQLite's words for it, or the system's.
  const std::string said = watch.all();
  EXPECT_TRUE(contains(said, "glean.db: ")) << said;
  EXPECT_TRUE(contains(said, "disk is full") || contains(said, "No space left on device")) << said;

  // Room again: the next change is imported whole.
  fs::remove(board.dir() / "board/filler");
  append_log(board, "001", download("LAST.ZIP"));
  watch.wait_for("node 001: 2001 transfers imported", at + 1);
  EXPECT_EQ(watch.stop(SIGTERM), 0);
  CurrentDir in(board.dir() / "board");
  EXPECT_EQ(stored_transfers(), 2002);
  EXPECT_EQ(doubled_transfers(), 0);
}

TEST(Watch, ABulletinOnAFullDiskStaysWholeAndIsWrittenAgainAtTheNextChange) {
  Board board;
  SmallDisk disk(board.dir() / "out", "1m");
  ASSERT_TRUE(disk.mounted()) << disk.why_not();
  one_node(board, "[[bulletin]]\nnode = \"1\"\npath = \"" + board.dir() / "out/BULL98.BBS" +
                      "\"\nlists = [\"files\"]\n");
  WatchProcess watch;
  size_t at = static_cast<size_t>(watch.wait_for("out/BULL98.BBS: "));
  const std::string before = file_bytes(board.dir() / "out/BULL98.BBS");
  ASSERT_NE(before.find("FIRST.ZIP"), std::string::npos);

  fill_disk(board.dir() / "out");
  append_log(board, "001", download("SECOND.ZIP"));
  at = static_cast<size_t>(
      watch.wait_for("bulletin " + board.dir() / "out/BULL98.BBS: failed", at + 1));
  EXPECT_TRUE(contains(watch.all(), "No space left on device")) << watch.all();
  EXPECT_EQ(file_bytes(board.dir() / "out/BULL98.BBS"), before);

  fs::remove(board.dir() / "out/filler");
  append_log(board, "001", download("THIRD.ZIP"));
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported", at + 1));
  watch.wait_for("out/BULL98.BBS: ", at + 1);
  const std::string after = file_bytes(board.dir() / "out/BULL98.BBS");
  EXPECT_NE(after.find("SECOND.ZIP"), std::string::npos);
  EXPECT_NE(after.find("THIRD.ZIP"), std::string::npos);
  EXPECT_EQ(watch.stop(SIGTERM), 0);
}

TEST(Watch, AConfigurationMadeWrongBeforeSighupIsRefusedAndTheOldOneStays) {
  Board board;
  board.add_node("001");
  board.add_node("002");
  board.write_log("001", sign_on("JOHN", "DOE") + download("FIRST.ZIP"));
  board.write_log("002", sign_on("MARY", "ROE") + download("SECOND.ZIP"));
  write_bytes("glean.toml", std::string("nodes = [\"1\"]\n") + kQuickWatch);
  WatchProcess watch;
  size_t at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported"));

  write_bytes("glean.toml", std::string("nodes = [\"1\", \"2\"]\n[watch]\nquiet = \"soon\"\n"));
  kill(watch.pid(), SIGHUP);
  at = static_cast<size_t>(watch.wait_for("glean.toml:3: watch.quiet: expected seconds", at + 1));
  EXPECT_TRUE(contains(watch.all(), "(the configuration before stays)"));
  append_log(board, "001", download("THIRD.ZIP"));
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported", at + 1));
  EXPECT_EQ(transfers_of("SECOND.ZIP"), 0);

  // Made right: node 002 is followed from now on.
  write_bytes("glean.toml", std::string("nodes = [\"1\", \"2\"]\n") + kQuickWatch);
  kill(watch.pid(), SIGHUP);
  at = static_cast<size_t>(watch.wait_for("glean.toml: read again", at + 1));
  watch.wait_for("node 002: 1 transfer imported (a new log)", at + 1);
  EXPECT_EQ(watch.stop(SIGINT), 0);
}

TEST(Watch, AWrongConfigurationAtTheStartIsAFailure) {
  Board board;
  write_bytes("glean.toml", "[watch]\npoll = 0\n");
  WatchProcess watch;
  watch.wait_for("gleantop: glean.toml:2: watch.poll: 0 is out of range");
  int status = 0;
  waitpid(watch.pid(), &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  watch.stop(0);
}

TEST(Watch, ALogWhoseChangesGiveNoEventsIsLookedAtAndThatIsSaidOnce) {
  Board board;
  board.add_node("001");
  // The log's name is a link to a file elsewhere: its writes give no event in
  // the directory that is watched.
  fs::create_directories(board.dir() / "elsewhere");
  const std::string real = board.dir() / "elsewhere/node1.log";
  write_bytes(real, sign_on("JOHN", "DOE") + download("FIRST.ZIP"));
  fs::create_symlink(real, board.log_path("001"));
  write_bytes("glean.toml", kQuickWatch);
  WatchProcess watch;
  size_t at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported (a new log)"));
  append_to(real, download("SECOND.ZIP"));
  at = static_cast<size_t>(watch.wait_for("inotify gave no event for a change", at + 1));
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported", at + 1));
  append_to(real, download("THIRD.ZIP"));
  watch.wait_for("node 001: 1 transfer imported", at + 1);
  EXPECT_EQ(watch.stop(SIGTERM), 0);
  const std::string all = watch.all();
  EXPECT_EQ(all.find("inotify gave no event"), all.rfind("inotify gave no event")) << all;
}

TEST(Watch, ALogDirectoryThatIsNotThereYetIsLookedAt) {
  Board board;
  board.add_node("001");
  NodeConfig c{};
  ASSERT_TRUE(read_node_config("001", c).ok());
  set_field(c.activity_log_path, "C:\\LATER");
  write_bytes(board.dir() / "GLEANSET.001",
              std::string_view(reinterpret_cast<const char*>(&c), sizeof c));
  write_bytes("glean.toml", kQuickWatch);
  WatchProcess watch;
  size_t at = static_cast<size_t>(watch.wait_for("LATER: cannot watch"));
  EXPECT_TRUE(contains(watch.all(), "looking at it every poll interval instead")) << watch.all();
  write_bytes(board.dir() / "c/LATER/ACTIVITY.001", sign_on("JOHN", "DOE") + download("FIRST.ZIP"));
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported (a new log)", at + 1));
  // Watched from then on.
  append_to(board.dir() / "c/LATER/ACTIVITY.001", download("SECOND.ZIP"));
  watch.wait_for("node 001: 1 transfer imported", at + 1);
  EXPECT_EQ(watch.stop(SIGTERM), 0);
  EXPECT_FALSE(contains(watch.all(), "inotify gave no event")) << watch.all();
}

// Inotify as the systems where the watch has to look at the files instead:
// none, the preloaded shim's modes (inotify_faults.cpp), and the lines that
// say so, each said once.
struct InotifyCase {
  const char* name;
  const char* mode;  // GLEAN_INOTIFY for the shim; "" for no shim
  std::vector<std::string> said_once;
};

const InotifyCase kInotifyCases[] = {
    {"Working", "", {}},
    {"Unusable",
     "unusable",
     {"gleantop: inotify: Too many open files; the limit is fs.inotify.max_user_instances: "
      "looking at the logs and the records every poll interval instead"}},
    {"GivingNoEvents",
     "silent",
     {"c/WC30: inotify gave no event for a change: looking at it every poll interval too",
      "gleantop: GLEANSET.nnn: inotify gave no event for a change: looking at the records every "
      "poll interval too"}},
};

void PrintTo(const InotifyCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::pair<std::string, std::string>> inotify_env(const InotifyCase& c) {
  if (*c.mode == '\0') return {};
  // Under AddressSanitizer its runtime need not come first for the shim.
  const char* asan = getenv("ASAN_OPTIONS");
  return {{"LD_PRELOAD", INOTIFY_FAULTS_PATH},
          {"GLEAN_INOTIFY", c.mode},
          {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
}

class WatchWithInotify : public testing::TestWithParam<InotifyCase> {};

// Every change is still taken, by the look every poll interval where inotify
// tells nothing: a log that grows, a record that is added, across a SIGHUP.
TEST_P(WatchWithInotify, TakesEveryChangeAndSaysOnceWhereItLooksInstead) {
  const InotifyCase& c = GetParam();
  Board board;
  one_node(board);
  WatchProcess watch(inotify_env(c));
  size_t at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported (a new log)"));
  EXPECT_EQ(contains(watch.all(), "watching 1 node by looking every 1 s"),
            std::string_view(c.mode) == "unusable")
      << watch.all();

  append_log(board, "001", download("SECOND.ZIP"));
  at = static_cast<size_t>(watch.wait_for("node 001: 1 transfer imported", at + 1));
  EXPECT_EQ(transfers_of("SECOND.ZIP"), 1);

  board.add_node("002");
  board.write_log("002", sign_on("MARY", "ROE") + download("THIRD.ZIP"));
  at = static_cast<size_t>(watch.wait_for("node 002: 1 transfer imported (a new log)", at + 1));

  kill(watch.pid(), SIGHUP);
  at = static_cast<size_t>(watch.wait_for("glean.toml: read again", at + 1));
  append_log(board, "001", download("FOURTH.ZIP"));
  watch.wait_for("node 001: 1 transfer imported", at + 1);
  EXPECT_EQ(transfers_of("FOURTH.ZIP"), 1);
  EXPECT_EQ(watch.stop(SIGTERM), 0);

  const std::string all = watch.all();
  for (const std::string& line : c.said_once) {
    EXPECT_EQ(count_of(all, line), 1) << line << "\n" << all;
  }
  if (c.said_once.empty()) {
    EXPECT_FALSE(contains(all, "looking at")) << all;
  }
}

// The times the process went to sleep of its own accord: each wake-up of a
// wait that ends adds one.
int64_t voluntary_switches(pid_t pid) {
  const std::string status = file_bytes("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("voluntary_ctxt_switches:");
  return at == std::string::npos ? -1 : std::stoll(status.substr(at + 24));
}

TEST_P(WatchWithInotify, NothingRunsWhileNothingChanges) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("JOHN", "DOE") + download("FIRST.ZIP"));
  // No glean.toml: every default (a look at the logs every 30 s).
  WatchProcess watch(inotify_env(GetParam()));
  watch.wait_for("node 001: 1 transfer imported (a new log)");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int64_t before = voluntary_switches(watch.pid());
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(voluntary_switches(watch.pid()), before);
  EXPECT_EQ(watch.stop(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(Watch, WatchWithInotify, testing::ValuesIn(kInotifyCases),
                         [](const testing::TestParamInfo<InotifyCase>& info) {
                           return std::string(info.param.name);
                         });

// A socket in the place of systemd's: what the watch tells it.
class NotifySocket {
 public:
  NotifySocket() : fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    path_ = fs::current_path() / "notify.sock";
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
    EXPECT_EQ(bind(fd_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    timeval limit{30, 0};
    setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  const std::string& path() const { return path_; }
  std::string next() {
    char buffer[4096];
    const ssize_t n = recv(fd_.get(), buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }

 private:
  UniqueFd fd_;
  std::string path_;
};

TEST(Watch, TellsSystemdItIsReadyAndFeedsTheWatchdog) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("JOHN", "DOE") + download("FIRST.ZIP"));
  NotifySocket systemd;
  WatchProcess watch({{"NOTIFY_SOCKET", systemd.path()}, {"WATCHDOG_USEC", "400000"}});
  // Ready only after the first import.
  EXPECT_EQ(systemd.next(), "READY=1");
  EXPECT_EQ(transfers_of("FIRST.ZIP"), 1);
  int fed = 0;
  for (int i = 0; i < 20 && fed < 3; ++i) fed += systemd.next() == "WATCHDOG=1";
  EXPECT_EQ(fed, 3);
  EXPECT_EQ(watch.stop(SIGTERM), 0);
}

// A step longer than systemd's watchdog (an announcement that runs to near
// its timeout) or than its start timeout (a first import that waits for a
// manual import's lock) does not get the watch killed in the middle of it:
// the watchdog is fed and the start timeout extended while it runs.
TEST(Watch, KeepsSystemdsTimersWhileAStepRuns) {
  Board board;
  one_node(board,
           "[[announce]]\nmark = \"slow\"\ncommand = \"test ! -e hang || sleep 3\"\n"
           "timeout = 10\n");
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  NotifySocket systemd;
  std::optional<WatchProcess> watch;
  with_store_locked([&] {
    watch.emplace(std::vector<std::pair<std::string, std::string>>{
        {"NOTIFY_SOCKET", systemd.path()}, {"WATCHDOG_USEC", "1000000"}});
    // Held past the first extension, within the import's wait for it.
    std::this_thread::sleep_for(std::chrono::seconds(6));
  });
  std::vector<std::string> before_ready;
  for (std::string m; (m = systemd.next()) != "READY=1" && !m.empty();) before_ready.push_back(m);
  EXPECT_NE(std::find(before_ready.begin(), before_ready.end(), "EXTEND_TIMEOUT_USEC=15000000"),
            before_ready.end());
  const size_t at = static_cast<size_t>(watch->wait_for("announcements of mark slow"));

  write_bytes("hang", "");
  append_log(board, "001", upload("NEW1.ZIP"));
  // The watchdog's interval is 1 s; it is fed at half of it, through the 3 s
  // the command takes.
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> fed{Clock::now()};
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < until)
    if (systemd.next() == "WATCHDOG=1") fed.push_back(Clock::now());
  auto longest = std::chrono::milliseconds(0);
  for (size_t i = 1; i < fed.size(); ++i)
    longest = std::max(longest,
                       std::chrono::duration_cast<std::chrono::milliseconds>(fed[i] - fed[i - 1]));
  EXPECT_LT(longest.count(), 1000) << "the watchdog went unfed while a step ran";
  watch->wait_for("announcements of mark slow: done", at + 1);
  EXPECT_EQ(watch->stop(SIGTERM), 0);
}

}  // namespace
}  // namespace glean::top_test
