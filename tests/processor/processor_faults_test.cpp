// The processor against a hostile file system: outputs on a full device,
// read-only files and directories, paths through a drive that is not mapped,
// an activity log that is a directory or cannot be read, a node record that
// cannot be opened. Each run is the processor's entry in-process, headless,
// with the rights of an ordinary user. Every failure must name its file, end
// with status 1, and leave every other output whole.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <functional>
#include <string>
#include <vector>

#include "common/process/program_exit.h"
#include "common/process/signals.h"
#include "common/window/kit.h"
#include "processor/run.h"
#include "tests/support/fault_support.h"
#include "tests/support/scripted_display.h"

namespace glean::faults {
namespace {

constexpr const char* kBulletin = "c/WC30/DISP/BULL99.BBS";
constexpr const char* kHello = "c/WC30/DISP/HELLO9.BBS";
constexpr const char* kLog = "c/WC30/ACTIVITY.001";
constexpr size_t kPageLines = 24;  // one finished page: header 5, details 18, credit 1

struct Outcome {
  int status = -1;
  std::string console;  // standard output and error, in order
  std::string boxes;    // the error boxes' texts, one a line
};

// gleanrol 001 f in the current directory, as an ordinary user.
Outcome run_gleanrol(RunOptions options = RunOptions{"03/01/96"}) {
  FILE* console = tmpfile();
  FILE* boxes = tmpfile();
  Outcome o;
  o.status = as_ordinary_user([&] {
    ScriptedDisplay display(false);
    for (int i = 0; i < 4; ++i) display.press(key::esc);  // for error boxes
    Kit kit(display, console, console);
    const char* argv[] = {"gleanrol", "001", "f", nullptr};
    int code = 0;
    try {
      code = run_processor(kit, 3, argv, options);
    } catch (const ProgramExit& exit) {
      code = exit.code;
    }
    kit.finish(code);
    for (const std::string& t : display.error_texts) std::fprintf(boxes, "%s\n", t.c_str());
    return code;
  });
  o.console = stream_bytes(console);
  o.boxes = stream_bytes(boxes);
  std::fclose(console);
  std::fclose(boxes);
  return o;
}

// A file the ordinary user of the runs may write.
void write_writable(const char* path, std::string_view bytes) {
  write_bytes(path, bytes);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::group_write | fs::perms::others_read |
                            fs::perms::others_write);
}

size_t occurrences(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Public: the case table below arranges and checks through it.
class ProcessorFaults : public BoardTest {
 public:
  void SetUp() override {
    BoardTest::SetUp();
    log_ = make_activity_log(1, 2, 3);
    record_ = board_record("001");
    write_bytes(kLog, log_.log);
  }
  void write_board() { write_record("GLEANSET.001", record_); }

  // A report file with every transfer of the log on one finished page.
  void expect_whole_report(const char* path) {
    SCOPED_TRACE(path);
    const std::string bytes = file_bytes(path);
    EXPECT_EQ(count_lines(bytes), kPageLines);
    for (const std::string& line : log_.import_lines)
      EXPECT_NE(bytes.find(line.substr(line.find("A01"), 12)), std::string::npos);
  }
  // A report page without a single transfer on it.
  void expect_empty_report(const char* path) {
    SCOPED_TRACE(path);
    const std::string bytes = file_bytes(path);
    EXPECT_EQ(count_lines(bytes), kPageLines);
    EXPECT_EQ(bytes.find("A01"), std::string::npos);
  }
  void expect_whole_import() { EXPECT_EQ(file_bytes("gleanrol.out"), log_.import()); }

  ActivityLog log_;
  NodeConfig record_;
};

struct Case {
  const char* name;
  std::function<void(ProcessorFaults&)> arrange;
  std::vector<std::string> said;                  // parts of the console text, each expected
  const char* box;                                // the error box shown, or nullptr
  std::function<void(ProcessorFaults&)> outputs;  // what the files must hold afterwards
};

// clang-format off
const Case kCases[] = {
    {"import file on a full device",
     [](ProcessorFaults&) { fs::create_symlink("/dev/full", "gleanrol.out"); },
     {"fputs returned EOF\n", "gleanrol.out: No space left on device"},
     nullptr,
     [](ProcessorFaults& t) {
       // A transfer whose import line was lost gets no report entry.
       t.expect_empty_report(kBulletin);
       t.expect_empty_report(kHello);
     }},
    {"bulletin on a full device",
     [](ProcessorFaults&) { fs::create_symlink("/dev/full", kBulletin); },
     {"BULL99.BBS: No space left on device"},
     nullptr,
     [](ProcessorFaults& t) {
       t.expect_whole_import();
       t.expect_whole_report(kHello);
     }},
    {"hello screen on a full device",
     [](ProcessorFaults&) { fs::create_symlink("/dev/full", kHello); },
     {"HELLO9.BBS: No space left on device"},
     nullptr,
     [](ProcessorFaults& t) {
       t.expect_whole_import();
       t.expect_whole_report(kBulletin);
     }},
    {"import file read-only",
     [](ProcessorFaults&) {
       write_bytes("gleanrol.out", "\"old\"\r\n");
       fs::permissions("gleanrol.out", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     {"fputs returned EOF\n", "gleanrol.out: Permission denied"},
     nullptr,
     [](ProcessorFaults& t) {
       EXPECT_EQ(file_bytes("gleanrol.out"), "\"old\"\r\n");
       t.expect_empty_report(kBulletin);
     }},
    {"board directory read-only, no import file yet",
     [](ProcessorFaults& t) { fs::permissions(t.dir_, fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)); },
     {"fputs returned EOF\n", "gleanrol.out: Permission denied"},
     nullptr,
     [](ProcessorFaults& t) {
       EXPECT_FALSE(fs::exists("gleanrol.out"));
       t.expect_empty_report(kBulletin);
     }},
    {"bulletin read-only",
     [](ProcessorFaults&) {
       write_bytes(kBulletin, "old\r\n");
       fs::permissions(kBulletin, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     {"Could not open BullFile C:\\WC30\\DISP\\BULL99.BBS"},
     nullptr,
     [](ProcessorFaults& t) {
       EXPECT_EQ(file_bytes(kBulletin), "old\r\n");
       t.expect_whole_import();
       t.expect_whole_report(kHello);
     }},
    {"display directory read-only",
     [](ProcessorFaults& t) {
       fs::permissions(t.drive_ / "WC30" / "DISP",
                       fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
     },
     {"Could not open BullFile C:\\WC30\\DISP\\BULL99.BBS", "Could not open Hello File C:\\WC30\\DISP\\HELLO9.BBS"},
     nullptr,
     [](ProcessorFaults& t) {
       t.expect_whole_import();
       EXPECT_FALSE(fs::exists(kBulletin));
       EXPECT_FALSE(fs::exists(kHello));
     }},
    {"activity log is a directory",
     [](ProcessorFaults&) {
       fs::remove(kLog);
       fs::create_directory(kLog);
     },
     {"ACTIVITY.001: Is a directory"},
     "Cannot get info for file!",
     [](ProcessorFaults& t) {
       EXPECT_EQ(file_bytes("gleanrol.out"), "");
       t.expect_empty_report(kBulletin);
     }},
    {"activity log unreadable",
     [](ProcessorFaults&) { fs::permissions(kLog, fs::perms::none); },
     {"ACTIVITY.001: Permission denied"},
     "Cannot get info for file!",
     [](ProcessorFaults& t) { t.expect_empty_report(kBulletin); }},
    {"activity log through a drive that is not mapped",
     [](ProcessorFaults& t) { set_field(t.record_.activity_log_path, "D:\\WC30"); },
     {"drive D: is not mapped (set GLEAN_DRIVE_D)"},
     "Cannot get info for file!",
     [](ProcessorFaults& t) { t.expect_empty_report(kBulletin); }},
    {"bulletin through a drive that is not mapped",
     [](ProcessorFaults& t) { set_field(t.record_.bulletin_path, "D:\\DISP\\BULL99.BBS"); },
     {"Could not open BullFile D:\\DISP\\BULL99.BBS"},
     nullptr,
     [](ProcessorFaults& t) {
       t.expect_whole_import();
       t.expect_whole_report(kHello);
     }},
    {"drive mapped to a directory that does not exist",
     [](ProcessorFaults& t) { setenv("GLEAN_DRIVE_C", (t.dir_ / "gone").c_str(), 1); },
     {"ACTIVITY.001: No such file or directory", "Could not open BullFile C:\\WC30\\DISP\\BULL99.BBS",
      "Could not open Hello File C:\\WC30\\DISP\\HELLO9.BBS"},
     "Cannot get info for file!",
     [](ProcessorFaults&) { EXPECT_EQ(file_bytes("gleanrol.out"), ""); }},
    {"import file is a directory",
     [](ProcessorFaults&) { fs::create_directory("gleanrol.out"); },
     {"fputs returned EOF\n", "gleanrol.out: Is a directory"},
     nullptr,
     [](ProcessorFaults& t) { t.expect_empty_report(kBulletin); }},
    {"bulletin is a FIFO that nobody reads",
     [](ProcessorFaults&) { ASSERT_EQ(mkfifo(kBulletin, 0666), 0); },
     {"Could not open BullFile C:\\WC30\\DISP\\BULL99.BBS"},
     nullptr,
     [](ProcessorFaults& t) {
       t.expect_whole_import();
       t.expect_whole_report(kHello);
     }},
    {"bulletin path is a directory",
     [](ProcessorFaults&) { fs::create_directory(kBulletin); },
     {"Could not open BullFile C:\\WC30\\DISP\\BULL99.BBS"},
     nullptr,
     [](ProcessorFaults& t) {
       t.expect_whole_import();
       t.expect_whole_report(kHello);
     }},
};
// clang-format on

TEST_F(ProcessorFaults, EachFailureNamesItsFileAndEndsWithStatus1) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.arrange(*this);
    write_board();
    const Outcome o = run_gleanrol();
    EXPECT_EQ(o.status, 1) << o.console;
    for (const std::string& part : c.said)
      EXPECT_NE(o.console.find(part), std::string::npos) << o.console;
    EXPECT_EQ(o.boxes, c.box ? std::string(c.box) + "\n" : "");
    c.outputs(*this);
  }
}

TEST_F(ProcessorFaults, EveryLostImportLineIsReported) {
  fs::create_symlink("/dev/full", "gleanrol.out");
  write_board();
  const Outcome o = run_gleanrol();
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(occurrences(o.console, "fputs returned EOF\n"), log_.import_lines.size()) << o.console;
  EXPECT_EQ(occurrences(o.console, "gleanrol.out: No space left on device"), 1u) << o.console;
}

TEST_F(ProcessorFaults, NodeRecordThatCannotBeReadStopsBeforeAnyOutput) {
  const std::function<void()> arrange[] = {
      [] { fs::permissions("GLEANSET.001", fs::perms::none); },
      [] {
        fs::remove("GLEANSET.001");
        fs::create_directory("GLEANSET.001");
      },
  };
  for (const auto& make_unreadable : arrange) {
    TearDown();
    SetUp();
    write_board();
    make_unreadable();
    const Outcome o = run_gleanrol();
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.console, "Unable to open GLEANSET.001\n");
    EXPECT_FALSE(fs::exists("gleanrol.out"));
    EXPECT_FALSE(fs::exists(kBulletin));
  }
}

// A report path that names one of the run's own files: the report file is
// not opened (so an overlay cannot empty it), the run says which file it
// is, does the rest of its work and ends with 1.
TEST_F(ProcessorFaults, ReportPathNamingARunFileIsNotOpened) {
  struct Collision {
    const char* name;
    std::function<void(ProcessorFaults&)> arrange;
    const char* said;
    std::function<void(ProcessorFaults&)> outputs;
  } cases[] = {
      {"bulletin path is the activity log",
       [](ProcessorFaults& t) { set_field(t.record_.bulletin_path, "C:\\WC30\\ACTIVITY.001"); },
       "Not opening BullFile C:\\WC30\\ACTIVITY.001: it is the activity log ",
       [](ProcessorFaults& t) {
         EXPECT_EQ(file_bytes(kLog), t.log_.log);
         t.expect_whole_import();
         t.expect_whole_report(kHello);
       }},
      {"hello path is GLEANROL.OUT, the import file in another letter case",
       [](ProcessorFaults& t) {
         write_writable("gleanrol.out", "\"old\"\r\n");
         set_field(t.record_.hello_path, "GLEANROL.OUT");
       },
       "Not opening Hello File GLEANROL.OUT: it is the import file gleanrol.out\n",
       [](ProcessorFaults& t) {
         EXPECT_EQ(file_bytes("gleanrol.out"), "\"old\"\r\n" + t.log_.import());
         t.expect_whole_report(kBulletin);
       }},
      {"hello path is GLEANROL.OUT before any import file exists",
       [](ProcessorFaults& t) { set_field(t.record_.hello_path, "GLEANROL.OUT"); },
       "Not opening Hello File GLEANROL.OUT: it is the import file gleanrol.out\n",
       [](ProcessorFaults& t) {
         t.expect_whole_import();
         EXPECT_FALSE(fs::exists("GLEANROL.OUT"));
       }},
      {"bulletin path is the node record",
       [](ProcessorFaults& t) { set_field(t.record_.bulletin_path, "GLEANSET.001"); },
       "Not opening BullFile GLEANSET.001: it is the node record GLEANSET.001\n",
       [](ProcessorFaults& t) {
         t.expect_whole_import();
         t.expect_whole_report(kHello);
       }},
      {"bulletin path is a link to the activity log",
       [](ProcessorFaults& t) {
         fs::create_symlink("../ACTIVITY.001", "c/WC30/DISP/LOG.BBS");
         set_field(t.record_.bulletin_path, "C:\\WC30\\DISP\\LOG.BBS");
       },
       "Not opening BullFile C:\\WC30\\DISP\\LOG.BBS: it is the activity log ",
       [](ProcessorFaults& t) {
         EXPECT_EQ(file_bytes(kLog), t.log_.log);
         t.expect_whole_report(kHello);
       }},
  };
  for (const Collision& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.arrange(*this);
    write_board();
    const std::string record = file_bytes("GLEANSET.001");
    const Outcome o = run_gleanrol();
    EXPECT_EQ(o.status, 1) << o.console;
    EXPECT_NE(o.console.find(c.said), std::string::npos) << o.console;
    EXPECT_EQ(file_bytes("GLEANSET.001"), record) << "the record is never written";
    c.outputs(*this);
  }
}

// The bulletin and the hello screen are one file (the same path in another
// letter case): its pages are written once.
TEST_F(ProcessorFaults, BulletinAndHelloScreenThatAreOneFileGetThePagesOnce) {
  set_field(record_.hello_path, "c:\\wc30\\disp\\bull99.bbs");
  write_board();
  const Outcome o = run_gleanrol();
  EXPECT_EQ(o.status, 0) << o.console;
  expect_whole_report(kBulletin);
  EXPECT_FALSE(fs::exists(kHello));
}

// Another process keeps gleanrol.out locked: the run waits a bounded time,
// then says so and ends with 1, before any report file is opened.
TEST_F(ProcessorFaults, ImportFileLockedByAnotherProcess) {
  write_board();
  write_writable("gleanrol.out", "\"old\"\r\n");
  int held[2], release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open("gleanrol.out", O_RDWR);
    char c = 1;
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(held[1], &c, 1) != 1) _exit(1);
    close(release[1]);
    while (read(release[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(held[1]);
  close(release[0]);
  char c;
  ASSERT_EQ(read(held[0], &c, 1), 1);
  RunOptions options{"03/01/96"};
  options.lock_wait_ms = 200;
  const Outcome o = run_gleanrol(options);
  close(release[1]);
  waitpid(holder, nullptr, 0);
  close(held[0]);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.console, "gleanrol.out is locked by another process\n");
  EXPECT_EQ(file_bytes("gleanrol.out"), "\"old\"\r\n");
  EXPECT_FALSE(fs::exists(kBulletin));
}

// A sign-on line the rules cannot read ends the run with the line on the
// console: the caller's bytes in it that a terminal would take as controls
// (or that are no text) come out as '?', headless too, since the sysop reads
// the captured output with cat.
TEST_F(ProcessorFaults, CallerBytesReachTheConsoleAsStandIns) {
  const std::string name =
      "\x1b]2;PWNED\x07\x1b[?1049h\x1b[?25l\x1b[?1000hEvil\rFake OK\bX\x9b"
      "31m\x7f";
  write_bytes(kLog,
              "08:00 " + name + " from Tampa, FL [NORMAL] at 49333 bps on Node 1, 03-01-96\r\n");
  write_board();
  const Outcome o = run_gleanrol();
  EXPECT_EQ(o.status, 1);
  const std::string expected =
      "Could not figure out 08:00 ?]2;PWNED??[?1049h?[?25l?[?1000hEvil?Fake OK?X?31m? "
      "from Tampa, FL [NORMAL] at 49333 bps on Node 1, 03-01-96\n\n";
  EXPECT_NE(o.console.find(expected), std::string::npos) << o.console;
  for (unsigned char ch : o.console)
    EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << int(ch);
}

// The same board with nothing wrong: the fixture itself gives whole outputs.
TEST_F(ProcessorFaults, SoundBoardRunsClean) {
  write_board();
  const Outcome o = run_gleanrol();
  EXPECT_EQ(o.status, 0) << o.console;
  EXPECT_EQ(o.boxes, "");
  expect_whole_import();
  expect_whole_report(kBulletin);
  expect_whole_report(kHello);
}

}  // namespace
}  // namespace glean::faults
