// The processor against a hostile file system: outputs on a full device,
// read-only files and directories, paths through a drive that is not mapped,
// an activity log that is a directory or cannot be read, a node record that
// cannot be opened. Each run is the processor's entry in-process, headless,
// with the rights of an ordinary user. Every failure must name its file, end
// with status 1, and leave every other output whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/window/kit.h"
#include "common/process/program_exit.h"
#include "tests/scripted_display.h"
#include "common/process/signals.h"
#include "processor/run.h"
#include "tests/faults/fault_support.h"

namespace glean::faults {
namespace {

// These are the real paths, relative to the board directory, of files the node record names
// through drive C:, so C:\WC30\DISP is c/WC30/DISP here.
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
Outcome run_gleanrol() {
  FILE* console = tmpfile();
  FILE* boxes = tmpfile();
  Outcome o;
  o.status = as_ordinary_user([&] {
    ScriptedDisplay display(false);
    // Each error box waits for a key. Four are queued, more than the single box any case in the
    // table expects.
    for (int i = 0; i < 4; ++i) display.press(key::esc);  // for error boxes
    // Standard output and standard error share one stream, which keeps their messages in the order
    // they were written.
    Kit kit(display, console, console);
    const char* argv[] = {"gleanrol", "001", "f", nullptr};
    int code = 0;
    // The processor can end by returning or by throwing ProgramExit. Both ways lead to one code,
    // so finish() runs and the box texts are written out in either case.
    try {
      code = run_processor(kit, 3, argv, RunOptions{"03/01/96"});
    } catch (const ProgramExit& exit) {
      code = exit.code;
    }
    kit.finish(code);
    // The texts go through a temporary file, as the console does, and are read back once
    // as_ordinary_user has returned.
    for (const std::string& t : display.error_texts) std::fprintf(boxes, "%s\n", t.c_str());
    return code;
  });
  o.console = stream_bytes(console);
  o.boxes = stream_bytes(boxes);
  std::fclose(console);
  std::fclose(boxes);
  return o;
}

size_t occurrences(std::string_view text, std::string_view part) {
  size_t n = 0;
  // The search goes on one character after each hit, so overlapping matches would be counted too.
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Public: the case table below arranges and checks through it.
class ProcessorFaults : public BoardTest {
 public:
  void SetUp() override {
    BoardTest::SetUp();
    // Two callers with three transfers each make six transfers, few enough for the 18 detail lines
    // of a single page.
    log_ = make_activity_log(1, 2, 3);
    // The record stays in memory until write_board(), which lets a case change a path in it first.
    record_ = board_record("001");
    write_bytes(kLog, log_.log);
  }
  void write_board() { write_record("GLEANSET.001", record_); }

  // A report file with every transfer of the log on one finished page.
  void expect_whole_report(const char* path) {
    SCOPED_TRACE(path);
    const std::string bytes = file_bytes(path);
    EXPECT_EQ(count_lines(bytes), kPageLines);
    // Twelve characters from A01 on are cut from each import line and looked for in the report, so
    // a transfer absent from the page is noticed. A line without A01 would make substr throw.
    for (const std::string& line : log_.import_lines)
      EXPECT_NE(bytes.find(line.substr(line.find("A01"), 12)), std::string::npos);
  }
  // A report page without a single transfer on it.
  void expect_empty_report(const char* path) {
    SCOPED_TRACE(path);
    const std::string bytes = file_bytes(path);
    // A page without transfers is as long as a full one, so the line count alone cannot tell them
    // apart; the search for A01 does.
    EXPECT_EQ(count_lines(bytes), kPageLines);
    EXPECT_EQ(bytes.find("A01"), std::string::npos);
  }
  void expect_whole_import() { EXPECT_EQ(file_bytes("gleanrol.out"), log_.import()); }

  ActivityLog log_;
  NodeConfig record_;
};

// One fault and its expected effects. arrange runs on a fresh board before the record is written,
// and outputs runs after the processor has ended.
struct Case {
  const char* name;
  std::function<void(ProcessorFaults&)> arrange;
  std::vector<std::string> said;  // parts of the console text, each expected
  const char* box;                // the error box shown, or nullptr
  std::function<void(ProcessorFaults&)> outputs;  // what the files must hold afterwards
};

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
       // The outputs do not depend on each other here: a bulletin that cannot be written leaves
       // the import file and the hello screen complete.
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
       // The old line lets the case prove that a refused append leaves earlier content as it was.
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
       // The file does not exist yet and cannot be created in a read-only directory, so it must
       // still be absent after the run.
       EXPECT_FALSE(fs::exists("gleanrol.out"));
       t.expect_empty_report(kBulletin);
     }},
    {"bulletin read-only",
     [](ProcessorFaults&) {
       // The old text would be lost if the bulletin were emptied before the refusal; it has to
       // survive unchanged.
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
       // Read and execute rights stay, so the directory can still be entered and only creating
       // files in it fails. Both reports are affected, the import file is not.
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
       // SetUp has already written the log as a file, which must go before a directory can take
       // its name.
       fs::remove(kLog);
       fs::create_directory(kLog);
     },
     {"ACTIVITY.001: Is a directory"},
     "Cannot get info for file!",
     [](ProcessorFaults& t) {
       EXPECT_EQ(file_bytes("gleanrol.out"), "");
       // A log that cannot be read does not stop the run: the bulletin is still written, as a page
       // without transfers.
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
    {"bulletin path is a directory",
     [](ProcessorFaults&) { fs::create_directory(kBulletin); },
     {"Could not open BullFile C:\\WC30\\DISP\\BULL99.BBS"},
     nullptr,
     [](ProcessorFaults& t) {
       t.expect_whole_import();
       t.expect_whole_report(kHello);
     }},
};

TEST_F(ProcessorFaults, EachFailureNamesItsFileAndEndsWithStatus1) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // SetUp has already run once before the test body, so each pass first removes the old board
    // and then builds a new one. The last board is left to the framework's own TearDown.
    TearDown();
    SetUp();
    // The order matters: some cases change record_, and write_board() has to come afterwards for
    // the run to see the new path.
    c.arrange(*this);
    write_board();
    const Outcome o = run_gleanrol();
    EXPECT_EQ(o.status, 1) << o.console;
    // The parts are searched for one by one, so other console text is allowed around them. The
    // boxes below are compared whole, and a null box means that none may appear.
    for (const std::string& part : c.said) EXPECT_NE(o.console.find(part), std::string::npos) << o.console;
    EXPECT_EQ(o.boxes, c.box ? std::string(c.box) + "\n" : "");
    c.outputs(*this);
  }
}

TEST_F(ProcessorFaults, EveryLostImportLineIsReported) {
  fs::create_symlink("/dev/full", "gleanrol.out");
  write_board();
  const Outcome o = run_gleanrol();
  EXPECT_EQ(o.status, 1);
  // The fputs message comes once for each of the six lost lines, while the reason with the file's
  // name is given just once for the run.
  EXPECT_EQ(occurrences(o.console, "fputs returned EOF\n"), log_.import_lines.size()) << o.console;
  EXPECT_EQ(occurrences(o.console, "gleanrol.out: No space left on device"), 1u) << o.console;
}

TEST_F(ProcessorFaults, NodeRecordThatCannotBeReadStopsBeforeAnyOutput) {
  const std::function<void()> arrange[] = {
      [] { fs::permissions("GLEANSET.001", fs::perms::none); },
      [] {
        // The record is a file at this point, so it is removed to free its name for the directory.
        fs::remove("GLEANSET.001");
        fs::create_directory("GLEANSET.001");
      },
  };
  for (const auto& make_unreadable : arrange) {
    TearDown();
    SetUp();
    write_board();
    // Here the record is written first, the reverse of the table's order, because the file must
    // exist before its rights are taken away or it is replaced.
    make_unreadable();
    const Outcome o = run_gleanrol();
    EXPECT_EQ(o.status, 1);
    // The whole console text is compared, so the run may say nothing else before it stops.
    EXPECT_EQ(o.console, "Unable to open GLEANSET.001\n");
    EXPECT_FALSE(fs::exists("gleanrol.out"));
    EXPECT_FALSE(fs::exists(kBulletin));
  }
}

// The same board with nothing wrong: the fixture itself gives whole outputs.
TEST_F(ProcessorFaults, SoundBoardRunsClean) {
  write_board();
  const Outcome o = run_gleanrol();
  EXPECT_EQ(o.status, 0) << o.console;
  // Keys for error boxes are queued in this run too, but none may be shown.
  EXPECT_EQ(o.boxes, "");
  expect_whole_import();
  expect_whole_report(kBulletin);
  expect_whole_report(kHello);
}

}  // namespace
}  // namespace glean::faults
