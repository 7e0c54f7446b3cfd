// The editor against a hostile file system: the node file on a full device,
// read-only node files and directories, paths through a drive that is not
// mapped or into a read-only directory. Each run is the editor in-process
// with a scripted terminal, with the rights of an ordinary user. A save that
// did not reach the file must say so, name the file, end with status 7 and
// never show the saved message.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "common/window/kit.h"
#include "editor/editor.h"
#include "tests/support/fault_support.h"
#include "tests/support/scripted_display.h"

namespace glean::faults {
namespace {

constexpr std::string_view kSaved = "Configuration Saved";
// Edit lengths of the fifteen fields, in screen order.
constexpr int kWidths[15] = {24, 15, 25, 43, 1, 43, 1, 43, 4, 4, 4, 4, 4, 4, 1};

struct Outcome {
  int status = -1;
  std::string console;
  std::vector<std::string> boxes;  // error box texts
  bool saved_message = false;      // "Configuration Saved" was on the screen
  int stops = 0;                   // times the terminal was restored
};

// gleanset with the keys `script` presses, as an ordinary user.
Outcome run_gleanset(const std::function<void(ScriptedDisplay&)>& script) {
  FILE* console = tmpfile();
  FILE* report = tmpfile();
  Outcome o;
  o.status = as_ordinary_user([&] {
    ScriptedDisplay display;
    bool saved = false;
    display.on_wait([&](const Screen& s) {
      for (int r = 0; r < kScreenRows; ++r)
        if (s.text(r).find(kSaved) != std::string::npos) saved = true;
    });
    script(display);
    Kit kit(display, console, console);
    const int code = glean::run_gleanset(kit);
    std::fprintf(report, "%d %d\n", saved ? 1 : 0, display.stops);
    for (const std::string& t : display.error_texts) std::fprintf(report, "%s\n", t.c_str());
    return code;
  });
  o.console = stream_bytes(console);
  const std::string lines = stream_bytes(report);
  std::fclose(console);
  std::fclose(report);
  int saved = 0;
  if (std::sscanf(lines.c_str(), "%d %d", &saved, &o.stops) == 2) o.saved_message = saved != 0;
  size_t at = lines.find('\n');
  while (at != std::string::npos && at + 1 < lines.size()) {
    const size_t end = lines.find('\n', at + 1);
    o.boxes.push_back(lines.substr(at + 1, end - at - 1));
    at = end;
  }
  return o;
}

void answer_node(ScriptedDisplay& d) {
  d.press_text("7");
  d.press(key::enter);
}

// Valid values typed into every field of an empty record (the six messages
// about its empty codes answered first), then F10.
void fill_and_save(ScriptedDisplay& d) {
  answer_node(d);
  for (int i = 0; i < 6; ++i) d.press(' ');
  const char* values[15] = {"Board", "Glean", "Roller", "C:\\WC30", "N",    "",     "N", "",
                            "@78@",  "@09@",  "@0F@",   "@09@",     "@0B@", "@0C@", "O"};
  for (int row = 0; row < 15; ++row) {
    d.press(key::ctrl_y);
    d.press_text(values[row]);
    if (static_cast<int>(std::string_view(values[row]).size()) < kWidths[row]) d.press(key::tab);
  }
  d.press(key::f10);
}

// The node's own defaults kept; one field, Tab down `row` fields, typed over,
// left with Tab; the refusal answered, then Esc leaves without saving.
std::function<void(ScriptedDisplay&)> type_into(int row, std::string_view value, int boxes = 1) {
  return [row, boxes, text = std::string(value)](ScriptedDisplay& d) {
    answer_node(d);
    for (int i = 0; i < row; ++i) d.press(key::tab);
    d.press(key::ctrl_y);
    d.press_text(text);
    d.press(key::tab);
    for (int i = 0; i < boxes; ++i) d.press(' ');
    d.press(key::esc);
  };
}

class EditorFaults : public BoardTest {};

TEST_F(EditorFaults, SaveOnAFullDeviceEndsWithStatus7AndNamesTheFile) {
  fs::create_symlink("/dev/full", "GLEANSET.007");
  const Outcome o = run_gleanset(fill_and_save);
  EXPECT_EQ(o.status, 7);
  EXPECT_NE(o.console.find("GLEANSET.007"), std::string::npos) << o.console;
  EXPECT_NE(o.console.find("No space left on device"), std::string::npos) << o.console;
  EXPECT_FALSE(o.saved_message);
  EXPECT_EQ(o.stops, 1) << "the terminal is restored";
  EXPECT_EQ(o.boxes.size(), 6u) << "only the six messages about the empty codes";
}

TEST_F(EditorFaults, NodeFileThatCannotBeOpenedEndsWithStatus1) {
  const NodeConfig saved = board_record("007");
  const std::string saved_bytes(reinterpret_cast<const char*>(&saved), sizeof saved);
  struct Case {
    const char* name;
    std::function<void(EditorFaults&)> arrange;
    // clang-format off
  } cases[] = {
      {"read-only node file",
       [&](EditorFaults&) {
         write_bytes("GLEANSET.007", saved_bytes);
         fs::permissions("GLEANSET.007", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       }},
      {"read-only board directory, no node file yet",
       [](EditorFaults& t) {
         fs::permissions(t.dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
       }},
      {"node file is a directory", [](EditorFaults&) { fs::create_directory("GLEANSET.007"); }},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.arrange(*this);
    const fs::file_status before = fs::symlink_status("GLEANSET.007");
    const Outcome o = run_gleanset(answer_node);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.console, "Unable to open GLEANSET.007\n");
    EXPECT_EQ(o.stops, 1) << "the terminal is restored";
    EXPECT_EQ(fs::symlink_status("GLEANSET.007").type(), before.type());
    if (fs::is_regular_file("GLEANSET.007")) {
      EXPECT_EQ(file_bytes("GLEANSET.007"), saved_bytes);
    }
  }
}

TEST_F(EditorFaults, PathsThatCannotBeUsedAreRefused) {
  const auto read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  struct Case {
    const char* name;
    std::function<void(EditorFaults&)> arrange;
    int row;
    const char* typed;
    const char* message;
    // clang-format off
  } cases[] = {
      // The check's own message, then the variable to set.
      {"activity log on a drive that is not mapped", [](EditorFaults&) {}, 3, "D:\\WC30",
       "Drive OR Path entered is Invalid\ndrive D: is not mapped (set GLEAN_DRIVE_D)"},
      {"hello screen on a drive that is not mapped", [](EditorFaults&) {}, 5, "D:\\DISP\\HELLO9.BBS",
       " Could not open Hello File \ndrive D: is not mapped (set GLEAN_DRIVE_D)"},
      {"bulletin on a drive that is not mapped", [](EditorFaults&) {}, 7, "D:\\DISP\\BULL99.BBS",
       " Could not open Bulletin File \ndrive D: is not mapped (set GLEAN_DRIVE_D)"},
      {"hello screen in a read-only directory",
       [&](EditorFaults& t) { fs::permissions(t.drive_ / "WC30" / "DISP", read_only); }, 5,
       "C:\\WC30\\DISP\\NEW.BBS", " Could not open Hello File "},
      {"bulletin in a read-only directory",
       [&](EditorFaults& t) {
         // The hello screen on the way to the bulletin field exists and may be written.
         write_bytes(t.drive_ / "WC30" / "DISP" / "HELLO9.BBS", "");
         fs::permissions(t.drive_ / "WC30" / "DISP" / "HELLO9.BBS", fs::perms::all);
         fs::permissions(t.drive_ / "WC30" / "DISP", read_only);
       },
       7,
       "C:\\WC30\\DISP\\NEW.BBS", " Could not open Bulletin File "},
      // A report path that is one of the node's own files: the processor's
      // first overlay would empty it.
      {"bulletin is the activity log",
       [](EditorFaults& t) { write_bytes(t.drive_ / "WC30" / "ACTIVITY.007", "log\r\n"); }, 7,
       "C:\\WC30\\ACTIVITY.007", " Bulletin File is the activity log "},
      {"bulletin is the import file, in another letter case",
       [](EditorFaults&) { write_bytes("gleanrol.out", "\"old\"\r\n"); }, 7, "GLEANROL.OUT",
       " Bulletin File is the import file "},
      {"bulletin is the node record", [](EditorFaults&) {}, 7, "GLEANSET.007",
       " Bulletin File is the node record "},
      {"hello screen is a link to the activity log",
       [](EditorFaults& t) {
         write_bytes(t.drive_ / "WC30" / "ACTIVITY.007", "log\r\n");
         fs::create_symlink("../ACTIVITY.007", t.drive_ / "WC30" / "DISP" / "LOG.BBS");
       },
       5, "C:\\WC30\\DISP\\LOG.BBS", " Hello File is the activity log "},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.arrange(*this);
    std::vector<std::string> boxes;
    for (std::string_view m = c.message;; m.remove_prefix(m.find('\n') + 1)) {
      boxes.emplace_back(m.substr(0, m.find('\n')));
      if (m.find('\n') == std::string_view::npos) break;
    }
    const Outcome o = run_gleanset(type_into(c.row, c.typed, static_cast<int>(boxes.size())));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.boxes, boxes);
    EXPECT_EQ(file_bytes("GLEANSET.007"), "") << "Esc saved nothing";
    EXPECT_FALSE(fs::exists(drive_ / "WC30" / "DISP" / "NEW.BBS"));
  }
}

// Memory that runs out in the middle of the editor (here: while it waits
// for a key in the form) ends it through its error path: the message, status
// 3, the terminal restored, nothing saved.
TEST_F(EditorFaults, AllocationFailureEndsWithStatus3AndTheTerminalRestored) {
  FILE* console = tmpfile();
  ScriptedDisplay display;
  int waits = 0;
  display.on_wait([&](const Screen& s) {
    for (int r = 0; r < kScreenRows; ++r)
      if (s.text(r).find("B.B.S. Name") != std::string::npos && ++waits == 1)
        throw std::bad_alloc();
  });
  answer_node(display);
  Kit kit(display, console, console);
  const int status = glean::run_gleanset(kit);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(stream_bytes(console), "\nMemory allocation error\n");
  EXPECT_EQ(display.stops, 1) << "the terminal is restored";
  EXPECT_EQ(file_bytes("GLEANSET.007"), "") << "nothing saved";
  std::fclose(console);
}

// The activity log path changed in the same pass: the bulletin path is
// checked against the log the form names now, not the one the record held.
TEST_F(EditorFaults, BulletinPathIsCheckedAgainstTheLogTypedInTheSamePass) {
  write_bytes(drive_ / "WC30" / "DISP" / "ACTIVITY.007", "log\r\n");
  const Outcome o = run_gleanset([](ScriptedDisplay& d) {
    answer_node(d);
    for (int i = 0; i < 3; ++i) d.press(key::tab);
    d.press(key::ctrl_y);
    d.press_text("C:\\WC30\\DISP");
    for (int i = 3; i < 7; ++i) d.press(key::tab);
    d.press(key::ctrl_y);
    d.press_text("C:\\WC30\\DISP\\ACTIVITY.007");
    d.press(key::tab);
    d.press(' ');
    d.press(key::esc);
  });
  EXPECT_EQ(o.status, 0);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0], " Bulletin File is the activity log ");
  EXPECT_EQ(file_bytes(drive_ / "WC30" / "DISP" / "ACTIVITY.007"), "log\r\n");
}

}  // namespace
}  // namespace glean::faults
