// The real programs against the limits of their environment: a file system
// that fills in the middle of a run (a small tmpfs mounted by the test),
// `ulimit -f` and `ulimit -v` set in the shell that starts them, a pipe
// without reader, and waits that would block for ever (a FIFO import file
// without reader, a lock another process keeps). gleanrol's outputs must hold
// whole lines only, every transfer must be in the import file and the report
// or be reported as a failed append; every program must end through its
// normal way out, with a message that names the output and a failure status.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/fault_support.h"
#include "tests/support/small_disk.h"

namespace glean::faults {
namespace {

constexpr const char* kLog = "c/WC30/ACTIVITY.001";
constexpr const char* kBulletin = "c/WC30/DISP/BULL99.BBS";
constexpr const char* kEof = "fputs returned EOF\n";

size_t occurrences(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string first_lines(const ActivityLog& a, size_t k) {
  std::string s;
  for (size_t i = 0; i < k && i < a.import_lines.size(); ++i) s += a.import_lines[i];
  return s;
}

// The transfers of the log that have a detail line in `report`: each file
// name of the log is unique, so its count says how many.
size_t detail_lines(std::string_view report) { return occurrences(report, ".ZIP "); }

bool ends_with_whole_line(const std::string& bytes) {
  return bytes.empty() || (bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0);
}

class LimitsTest : public BoardTest {
 public:
  void SetUp() override {
    BoardTest::SetUp();
    record_ = board_record("001");
  }
  void write_board(const ActivityLog& a) {
    write_record("GLEANSET.001", record_);
    write_bytes(kLog, a.log);
  }
  int run(const std::string& shell = {}) {
    return spawn_gleanrol(dir_, "001", dir_ / "console.txt", nullptr, {}, shell).wait();
  }
  std::string console() { return file_bytes(dir_ / "console.txt"); }

  NodeConfig record_;
};

TEST_F(LimitsTest, DiskFillingMidRunLeavesWholeImportLinesAndTheNextRunAppendsCleanly) {
  SmallDisk disk(dir_ / "small", "64k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  fs::create_symlink(dir_ / "small" / "gleanrol.out", "gleanrol.out");
  const ActivityLog a = make_activity_log(1, 300, 10);
  write_board(a);

  EXPECT_EQ(run(), 1);
  const std::string said = console();
  EXPECT_NE(said.find("Cannot write gleanrol.out: No space left on device\n"), std::string::npos)
      << said;
  const std::string import = file_bytes("gleanrol.out");
  const size_t k = count_lines(import);
  ASSERT_GT(k, 0u);
  ASSERT_LT(k, a.import_lines.size());
  EXPECT_EQ(import, first_lines(a, k)) << "whole lines only, the file's last line included";
  EXPECT_EQ(occurrences(said, kEof), a.import_lines.size() - k)
      << "every lost import line is reported";
  // The report lists exactly the transfers that reached the import file.
  const std::string bulletin = file_bytes(kBulletin);
  EXPECT_EQ(detail_lines(bulletin), k);
  EXPECT_NE(bulletin.find(a.import_lines[k - 1].substr(a.import_lines[k - 1].find("A01"), 12)),
            std::string::npos);
  EXPECT_EQ(file_bytes("c/WC30/DISP/HELLO9.BBS"), bulletin);

  ASSERT_TRUE(disk.grow("2m"));
  EXPECT_EQ(run(), 0) << console();
  EXPECT_EQ(file_bytes("gleanrol.out"), first_lines(a, k) + a.import())
      << "the next run appends cleanly";
}

TEST_F(LimitsTest, ReportFillingTheDiskEndsWithAWholeLineThatTheNextAddRunFollows) {
  SmallDisk disk(dir_ / "small", "16k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  set_field(record_.add_overlay, "A");
  set_field(record_.create_hello, "N");
  fs::create_symlink(dir_ / "small" / "BULL99.BBS", kBulletin);
  const ActivityLog a = make_activity_log(1, 30, 10);
  write_board(a);

  EXPECT_EQ(run(), 1);
  EXPECT_NE(console().find("BULL99.BBS: No space left on device\n"), std::string::npos)
      << console();
  EXPECT_EQ(file_bytes("gleanrol.out"), a.import()) << "the import file is not affected";
  const std::string first = file_bytes(kBulletin);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(ends_with_whole_line(first));

  ASSERT_TRUE(disk.grow("1m"));
  EXPECT_EQ(run(), 0) << console();
  const std::string both = file_bytes(kBulletin);
  ASSERT_EQ(both.compare(0, first.size(), first), 0);
  EXPECT_EQ(both.compare(first.size(), 11, "@07@@CLS@\r\n"), 0)
      << "the new pages start on a line of their own";
  EXPECT_EQ(detail_lines(both.substr(first.size())), a.import_lines.size());
}

// SIGXFSZ is ignored: the write past the limit fails with EFBIG and is
// reported like any failed write, and what was written is whole lines.
TEST_F(LimitsTest, FileSizeLimitFailsTheWritesInsteadOfKillingTheRun) {
  // Few enough transfers that the console text stays below the limit too.
  const ActivityLog a = make_activity_log(1, 60, 10);
  write_board(a);
  EXPECT_EQ(run("ulimit -f 64"), 1) << console();  // 64 blocks of 512 bytes
  const std::string said = console();
  for (const char* file : {"gleanrol.out: File too large\n", "BULL99.BBS: File too large\n",
                           "HELLO9.BBS: File too large\n"})
    EXPECT_NE(said.find(file), std::string::npos) << file << "\n" << said;
  const std::string import = file_bytes("gleanrol.out");
  const size_t k = count_lines(import);
  EXPECT_LE(import.size(), 64u * 512);
  EXPECT_EQ(import, first_lines(a, k));
  EXPECT_EQ(occurrences(said, kEof), a.import_lines.size() - k);
  for (const char* report : {kBulletin, "c/WC30/DISP/HELLO9.BBS"}) {
    SCOPED_TRACE(report);
    const std::string bytes = file_bytes(report);
    EXPECT_TRUE(ends_with_whole_line(bytes));
    EXPECT_LE(detail_lines(bytes), k);
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GLEAN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define GLEAN_SANITIZED 1
#endif
#endif

// Address-space limits from just below what the program needs to start up
// to what it needs for the whole run: at each, the run ends with 0 or with
// "Memory allocation error" and 3, its outputs whole lines; never an abort.
TEST_F(LimitsTest, AddressSpaceLimitEndsWithStatus3AndWholeOutputs) {
#ifdef GLEAN_SANITIZED
  GTEST_SKIP() << "a sanitizer reserves far more address space than any limit tested here";
#endif
  const ActivityLog a = make_activity_log(1, 300, 10);
  write_board(a);
  bool whole_run = false;
  for (int kib = 5000; kib <= 16000 && !whole_run; kib += 100) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    fs::remove("gleanrol.out");
    const int status = run("ulimit -v " + std::to_string(kib));
    const std::string said = console();
    if (status == 127 && said.find("error while loading shared libraries") != std::string::npos)
      continue;  // the loader could not map the program: it never started
    ASSERT_TRUE(status == 0 || status == 3) << status << "\n" << said;
    whole_run = status == 0;
    if (status == 3) {
      EXPECT_NE(said.find("\nMemory allocation error\n"), std::string::npos) << said;
    }
    const std::string import = fs::exists("gleanrol.out") ? file_bytes("gleanrol.out") : "";
    EXPECT_EQ(import, first_lines(a, count_lines(import)));
    EXPECT_TRUE(ends_with_whole_line(file_bytes(kBulletin)));
  }
  EXPECT_TRUE(whole_run) << "no limit up to 16 MB let the run finish";
}

// A process that holds gleanrol.out locked until told to let go.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& file) {
    if (pipe(release_) != 0 || pipe(locked_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(release_[1]);
      close(locked_[0]);
      const int fd = open(file.c_str(), O_RDWR | O_CREAT, 0666);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
      char c = 1;
      if (write(locked_[1], &c, 1) != 1) _exit(1);
      while (read(release_[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(release_[0]);
    close(locked_[1]);
    char c;
    held_ = read(locked_[0], &c, 1) == 1;
  }
  ~LockHolder() {
    close(release_[1]);
    close(locked_[0]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  int release_[2] = {-1, -1}, locked_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool held_ = false;
};

// True once the process has ended (a zombie not yet reaped), within `ms`.
bool ends_within(pid_t pid, int ms) {
  for (int waited = 0; waited <= ms; waited += 20) {
    siginfo_t info{};
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Bytes waiting in a FIFO.
size_t fifo_bytes(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? static_cast<size_t>(n) : 0;
}

// A run stuck in a wait that nothing else ends: SIGTERM ends it at once with
// 143, its other outputs flushed and closed.
TEST_F(LimitsTest, SignalEndsEveryBlockingWait) {
  const ActivityLog a = make_activity_log(1, 300, 10);
  using Keep = std::shared_ptr<void>;  // what keeps the run waiting
  struct Case {
    const char* name;
    std::function<Keep()> arrange;              // before the run starts
    std::function<bool(pid_t, Keep&)> waiting;  // true once the run waits
    std::function<void(LimitsTest&, const Keep&)> check;
    // clang-format off
  } cases[] = {
      {"a FIFO import file that nobody reads",
       [] {
         EXPECT_EQ(mkfifo("gleanrol.out", 0666), 0);
         return Keep();
       },
       [](pid_t, Keep& keep) {
         // A reader of our own that reads nothing, to see the pipe fill up.
         auto fd = std::shared_ptr<int>(new int(open("gleanrol.out", O_RDONLY | O_NONBLOCK)), [](int* p) {
           if (*p >= 0) close(*p);
           delete p;
         });
         keep = fd;
         for (int i = 0; i < 1000; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(10)))
           if (fifo_bytes(*fd) > 50000) return true;
         return false;
       },
       [&a](LimitsTest& t, const Keep& keep) {
         const int fd = *std::static_pointer_cast<int>(keep);
         std::string piped(fifo_bytes(fd), '\0');
         piped.resize(std::max<ssize_t>(0, read(fd, piped.data(), piped.size())));
         const size_t k = count_lines(piped);
         EXPECT_EQ(piped.substr(0, piped.rfind('\n') + 1), first_lines(a, k));
         EXPECT_NE(t.console().find("Cannot write gleanrol.out: Interrupted system call\n"), std::string::npos)
             << t.console();
         // The report holds the transfers whose lines reached the pipe whole.
         const std::string bulletin = file_bytes(kBulletin);
         EXPECT_EQ(detail_lines(bulletin), k);
         EXPECT_TRUE(ends_with_whole_line(bulletin));
       }},
      // The detail lines are written by the run's second thread, which takes no
      // signals: its wait must end too.
      {"a FIFO bulletin that its reader does not read",
       [] {
         EXPECT_EQ(mkfifo(kBulletin, 0666), 0);
         return Keep(std::shared_ptr<int>(new int(open(kBulletin, O_RDONLY | O_NONBLOCK)), [](int* p) {
           if (*p >= 0) close(*p);
           delete p;
         }));
       },
       [](pid_t, Keep& keep) {
         const int fd = *std::static_pointer_cast<int>(keep);
         for (int i = 0; i < 1000; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(10)))
           if (fifo_bytes(fd) > 50000) return true;
         return false;
       },
       [&a](LimitsTest& t, const Keep&) {
         EXPECT_NE(t.console().find("BULL99.BBS: Interrupted system call\n"), std::string::npos) << t.console();
         const std::string import = file_bytes("gleanrol.out");
         EXPECT_GT(count_lines(import), 0u);
         EXPECT_EQ(import, first_lines(a, count_lines(import))) << "whole import lines, in order";
       }},
      {"gleanrol.out locked by another process",
       [] {
         write_bytes("gleanrol.out", "\"old\"\r\n\x1a");
         auto holder = std::make_shared<LockHolder>("gleanrol.out");
         EXPECT_TRUE(holder->held());
         return Keep(holder);
       },
       [](pid_t pid, Keep&) { return !ends_within(pid, 300); },
       [](LimitsTest&, const Keep&) {
         EXPECT_EQ(file_bytes("gleanrol.out"), "\"old\"\r\n\x1a") << "nothing cut, nothing appended";
         EXPECT_FALSE(fs::exists(kBulletin)) << "the report files are not opened before the import file";
       }},
  };
  // clang-format on
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    write_board(a);
    Keep keep = c.arrange();
    const Spawned spawned = spawn_gleanrol(dir_, "001", dir_ / "console.txt");
    const bool waits = c.waiting(spawned.pid, keep);
    EXPECT_TRUE(waits) << console();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(kill(spawned.pid, SIGTERM), 0);
    const bool ended = ends_within(spawned.pid, 2000);
    EXPECT_TRUE(ended) << "still waiting 2 s after SIGTERM";
    if (!ended) kill(spawned.pid, SIGKILL);
    EXPECT_EQ(spawned.wait(), 128 + SIGTERM) << console();
    if (waits) c.check(*this, keep);
  }
}

// The files in `dir` whose names begin with a dot: what a run writes beside
// a display file before it takes the old one's place.
std::vector<fs::path> hidden_files(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().front() == '.') found.push_back(entry.path());
  return found;
}

fs::perms mode_of(const fs::path& path) { return fs::status(path).permissions(); }

// In overlay mode the display files keep their old pages, whole, while a run
// writes the new ones beside them; at the end the new ones take their place
// with the old files' permissions, and nothing is left beside them.
TEST_F(LimitsTest, OverlayPagesReplaceTheOldFilesOnlyWhenTheRunEnds) {
  const ActivityLog a = make_activity_log(1, 40, 2);
  write_record("GLEANSET.001", record_);
  ASSERT_EQ(mkfifo(kLog, 0666), 0);
  const std::string old = "@07@@CLS@\r\nlast night's list\r\n";
  const fs::path disp = drive_ / "WC30" / "DISP";
  for (const char* name : {"BULL99.BBS", "HELLO9.BBS"}) {
    write_bytes(disp / name, old);
    fs::permissions(disp / name,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
  const Spawned run = spawn_gleanrol(dir_, "001", dir_ / "console.txt");
  const int log = open(kLog, O_WRONLY);  // waits for the run to open it
  ASSERT_GE(log, 0);
  const size_t half = a.log.size() / 2;
  ASSERT_EQ(write(log, a.log.data(), half), static_cast<ssize_t>(half));
  // The run is under way once the new pages have begun beside the old ones.
  bool begun = false;
  for (int i = 0; i < 500 && !begun; ++i, usleep(10 * 1000)) {
    const std::vector<fs::path> beside = hidden_files(disp);
    begun = beside.size() == 2 && fs::file_size(beside[0]) > 0 && fs::file_size(beside[1]) > 0;
  }
  EXPECT_TRUE(begun) << "no new pages beside the old files";
  for (const char* name : {"BULL99.BBS", "HELLO9.BBS"})
    EXPECT_EQ(file_bytes(disp / name), old) << name << " while the run goes on";
  for (const fs::path& beside : hidden_files(disp))
    EXPECT_EQ(mode_of(beside), mode_of(disp / "BULL99.BBS"));
  ASSERT_EQ(write(log, a.log.data() + half, a.log.size() - half),
            static_cast<ssize_t>(a.log.size() - half));
  close(log);
  EXPECT_EQ(run.wait(), 0) << console();
  const std::string pages = file_bytes(disp / "BULL99.BBS");
  EXPECT_EQ(detail_lines(pages), a.import_lines.size());
  EXPECT_EQ(pages.rfind("@07@@CLS@\r\n", 0), 0u);
  EXPECT_EQ(file_bytes(disp / "HELLO9.BBS"), pages);
  for (const char* name : {"BULL99.BBS", "HELLO9.BBS"})
    EXPECT_EQ(mode_of(disp / name),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << name;
  EXPECT_TRUE(hidden_files(disp).empty());
}

// A display file whose new pages cannot all be written (its disk fills)
// keeps its old pages whole, and the run names it and ends with status 1;
// the other display file gets its new pages.
TEST_F(LimitsTest, OverlayPagesThatFailKeepTheOldFileWhole) {
  SmallDisk disk(dir_ / "small", "16k");
  ASSERT_TRUE(disk.mounted()) << disk.why_not();
  const std::string old = "@07@@CLS@\r\nlast night's list\r\n";
  write_bytes((dir_ / "small" / "BULL99.BBS").string(), old);
  fs::create_symlink(dir_ / "small" / "BULL99.BBS", kBulletin);
  const ActivityLog a = make_activity_log(1, 60, 10);
  write_board(a);

  EXPECT_EQ(run(), 1);
  EXPECT_NE(console().find("BULL99.BBS: No space left on device\n"), std::string::npos)
      << console();
  EXPECT_EQ(file_bytes(kBulletin), old);
  EXPECT_TRUE(fs::is_symlink(kBulletin)) << "the link stays a link";
  EXPECT_TRUE(hidden_files(dir_ / "small").empty());
  EXPECT_EQ(detail_lines(file_bytes("c/WC30/DISP/HELLO9.BBS")), a.import_lines.size());
}

// Runs bin/PROGRAM of this build with `args` in the current directory,
// standard error to err.txt and standard output to `out`, or to a pipe whose
// reader is gone when `out` is empty. `shell` runs first ("ulimit -f 1").
// The exit status, or 128 + n when signal n killed it.
int run_headless(const std::string& program, const std::vector<std::string>& args,
                 const std::string& out, const std::string& shell) {
  int pipe_fds[2] = {-1, -1};
  if (out.empty()) {
    if (pipe(pipe_fds) != 0) return -1;
    close(pipe_fds[0]);  // no reader: every write fails with EPIPE
  }
  std::fflush(nullptr);
  const Spawned s{fork()};
  if (s.pid == 0) {
    const int out_fd =
        out.empty() ? pipe_fds[1] : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDONLY);
    if (out_fd < 0 || err_fd < 0 || null < 0) _exit(121);
    dup2(null, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    // As a shell leaves them: the program itself must ignore them.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    const std::string path = std::string(GLEAN_BINARY_DIR) + "/bin/" + program;
    const std::string script = (shell.empty() ? ":" : shell) + "; exec \"$0\" \"$@\"";
    std::vector<const char*> argv{"sh", "-c", script.c_str(), path.c_str()};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    execv("/bin/sh", const_cast<char* const*>(argv.data()));
    _exit(122);
  }
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);
  return s.wait();
}

// gleantop's and gleanview's outputs at a file-size limit, on a full disk and
// into a pipe without reader: each names the output (and the reason where the
// program has it), ends with status 1, and is never killed by the signal the
// kernel sends with the failed write.
TEST_F(LimitsTest, EveryOutputOfTheNewProgramsFailsWithItsNameAndStatus1) {
  const ActivityLog a = make_activity_log(1, 1500, 1);
  write_board(a);
  ASSERT_EQ(run_headless("gleantop", {"import", "001"}, "import.txt", ""), 0)
      << file_bytes("err.txt");
  std::string display;
  for (int i = 0; i < 3000; ++i)
    display += "@0E@A line of the display file, number " + std::to_string(i) + "\r\n";
  write_bytes("BIG.BBS", display);
  SmallDisk disk(dir_ / "small", "4k");
  ASSERT_TRUE(disk.mounted()) << disk.why_not();
  const std::string full = (dir_ / "small" / "OUT").string();
  const std::string bulletin = (dir_ / "BULL.BBS").string();

  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* why;  // the fault
    std::string out;  // standard output; empty: a pipe without reader
    std::string shell;
    std::string said;  // what standard error must hold
  };
  const auto show = [](const char* reason) {
    return "gleantop: standard output: cannot write: " + std::string(reason) + "\n";
  };
  const std::vector<std::string> show_args{"show", "leechers", "--top", "1000"};
  const std::vector<std::string> full_bulletin{"bulletin", "001", "--top", "1000", "--out", full};
  // clang-format off
  const std::vector<std::string> big_bulletin{"bulletin", "001", "--top", "1000", "--out", bulletin};
  const Case cases[] = {
      {"gleantop", show_args, "ulimit -f", "out.txt", "ulimit -f 64", show("File too large")},
      {"gleantop", show_args, "full disk", full, "", show("No space left on device")},
      {"gleantop", show_args, "closed pipe", "", "", show("Broken pipe")},
      // Too small even for the store's index beside it.
      {"gleantop", show_args, "ulimit -f", "out.txt", "ulimit -f 1",
       "gleantop: glean.db: cannot prepare a query: disk I/O error (File too large)\n"},
      {"gleantop", big_bulletin, "ulimit -f", "out.txt", "ulimit -f 64",
       "gleantop: " + bulletin + ": cannot write: File too large\n"},
      {"gleantop", full_bulletin, "full disk", "out.txt", "",
       "gleantop: " + full + ": cannot write: No space left on device\n"},
      {"gleanview", {"--html", "BIG.BBS"}, "ulimit -f", "out.txt", "ulimit -f 1",
       "gleanview: standard output: File too large\n"},
      {"gleanview", {"--utf8", "BIG.BBS"}, "full disk", full, "",
       "gleanview: standard output: No space left on device\n"},
      {"gleanview", {"--ansi", "BIG.BBS"}, "closed pipe", "", "",
       "gleanview: standard output: Broken pipe\n"},
      {"gleanview", {"--html", "BIG.BBS"}, "closed pipe", "", "",
       "gleanview: standard output: Broken pipe\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args.front() + ", " + c.why);
    fs::remove(full);
    EXPECT_EQ(run_headless(c.program, c.args, c.out, c.shell), 1);
    EXPECT_EQ(file_bytes("err.txt"), c.said);
  }
}

}  // namespace
}  // namespace glean::faults
