// The check routines of the configuration form and the file tests behind the
// path fields.
#include <sys/stat.h>

#include <vector>

#include "editor/colour_codes.h"
#include "editor/config_form.h"
#include "editor/path_checks.h"
#include "tests/editor/editor_test_support.h"

namespace glean {
namespace {

// Calls the editor's check routines and path tests directly, with no run of the whole form,
// against a small board tree under c that is laid out before each test. The table test builds a
// fresh display, Kit and Editor for each row, queues the keys first and then calls the check,
// because a refusal waits for a key in its box. The display's record of boxes and waits is
// compared with the row afterwards. Listings of the tree taken before and after show whether a
// check created or removed anything, and the last tests cover the stored answers and the path
// functions by themselves.
class ChecksTest : public EditorRun {
 protected:
  void SetUp() override {
    EditorRun::SetUp();
    write_bytes("c/WC30/ACTIVITY.001", "log");
    // A directory with a file's ending: as a hello path it passes the '.BBS' test and then fails
    // to open, and as a log path its full stop alone gets it refused although it exists.
    std::filesystem::create_directories("c/WC30/OLD.BBS");
    // The contents matter: a check that emptied an existing file would leave the listing
    // unchanged, so tests read these bytes back at the end.
    write_bytes("c/WC30/DISP/EXIST.BBS", "keep");
  }
  // Every file below the board directory, for "nothing left behind".
  static std::vector<std::string> board_files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator("c"))
      names.push_back(e.path().string());
    // Directory iteration has no fixed order, so two listings of the same tree compare equal only
    // once sorted.
    std::sort(names.begin(), names.end());
    return names;
  }
};

using Check = bool (*)(Editor&, std::string_view);

struct CheckCase {
  const char* name;
  Check check;
  // The text is padded with blanks to this width before the check sees it.
  int width;
  const char* text;
  char create_flag;  // create_hello and create_bulletin before the check
  // nullptr: accepted. Else the box's text; a second box, after a line end,
  // says what Linux made of the path ("{C}" stands for GLEAN_DRIVE_C).
  const char* message;
  // Read only for rows with a message; the add/overlay check is the one expected to leave the
  // cursor visible in its box.
  bool cursor_hidden_in_box;
};

// The boxes a case expects, "{C}" replaced.
std::vector<std::string> expected_boxes(std::string_view message) {
  std::vector<std::string> boxes;
  // A message without a line end still gives one box. For "ab\ncd", size 5, the first box ends at
  // 2 and the next starts at 3; that one ends at 5, at becomes 6 and the loop stops.
  for (size_t at = 0; at <= message.size();) {
    // On the last line find returns npos, the largest size_t, so min falls back to the end of the
    // message.
    const size_t end = std::min(message.find('\n', at), message.size());
    std::string box(message.substr(at, end - at));
    // Replaces the first "{C}" of a box only. GLEAN_DRIVE_C must be set by then, since replace
    // cannot take a null pointer.
    if (const size_t drive = box.find("{C}"); drive != std::string::npos)
      box.replace(drive, 3, std::getenv("GLEAN_DRIVE_C"));
    boxes.push_back(box);
    at = end + 1;
  }
  return boxes;
}

constexpr const char* kInvalidPath = "Drive OR Path entered is Invalid";
// The blanks at both ends belong to the message, as box texts are compared exactly.
constexpr const char* kNotBbs = " File name must end in '.BBS' ";
constexpr const char* kYesNo = "Selection must be Y or N";
constexpr const char* kAddOverlay = "Enter A for add to current bulletin or O for overlay bulletin";

// clang-format off
const CheckCase kCases[] = {
    {"bbs name", check_bbs_name, 24, "My Board", 'Y', nullptr, true},
    {"bbs name blank", check_bbs_name, 24, "", 'Y', "BBS Name is Blank", true},
    {"first name", check_first_name, 15, "Glean", 'Y', nullptr, true},
    {"first name blank", check_first_name, 15, "", 'Y', "SysOp First Name Required", true},
    {"last name", check_last_name, 25, " x", 'Y', nullptr, true},
    {"last name blank", check_last_name, 25, "", 'Y', "SysOp Last Name Required", true},

    {"log path", check_log_path, 43, "C:\\WC30", 'Y', nullptr, true},
    {"log path any letter case", check_log_path, 43, "c:\\wc30\\disp", 'Y', nullptr, true},
    {"log path with slashes", check_log_path, 43, "C:/WC30/DISP", 'Y', nullptr, true},
    {"log path full stop", check_log_path, 43, "C:\\WC30\\ACTIVITY.001", 'Y', kInvalidPath, true},
    {"log path full stop of an existing dir", check_log_path, 43, "C:\\WC30\\OLD.BBS", 'Y', kInvalidPath, true},
    {"log path blank", check_log_path, 43, "", 'Y', "Activity Log Drive ant Path Required", true},
    {"log path missing", check_log_path, 43, "C:\\WC31", 'Y',
     "Drive OR Path entered is Invalid\n{C}/WC31: No such file or directory", true},
    {"log path on an unmapped drive", check_log_path, 43, "Q:\\WC30", 'Y',
     "Drive OR Path entered is Invalid\ndrive Q: is not mapped (set GLEAN_DRIVE_Q)", true},

    {"create hello Y", check_create_hello, 1, "Y", 'N', nullptr, true},
    {"create hello n", check_create_hello, 1, "n", 'Y', nullptr, true},
    {"create hello blank", check_create_hello, 1, "", 'Y', kYesNo, true},
    {"create hello X", check_create_hello, 1, "X", 'Y', kYesNo, true},
    {"create bulletin y", check_create_bulletin, 1, "y", 'N', nullptr, true},
    {"create bulletin 1", check_create_bulletin, 1, "1", 'Y', kYesNo, true},

    {"hello path", check_hello_path, 43, "C:\\WC30\\DISP\\HELLO9.BBS", 'Y', nullptr, true},
    {"hello path existing", check_hello_path, 43, "c:\\wc30\\disp\\exist.BBS", 'Y', nullptr, true},
    {"hello path y", check_hello_path, 43, "C:\\WC30\\DISP\\HELLO9.BBS", 'y', nullptr, true},
    {"hello path blank", check_hello_path, 43, "", 'Y', kNotBbs, true},
    {"hello path .TXT", check_hello_path, 43, "C:\\WC30\\DISP\\HELLO.TXT", 'Y', kNotBbs, true},
    {"hello path small .bbs", check_hello_path, 43, "C:\\WC30\\DISP\\HELLO.bbs", 'Y', kNotBbs, true},
    {".BBS in the directory", check_hello_path, 43, "C:\\WC30\\OLD.BBS\\HELLO", 'Y', nullptr, true},
    {"hello path in a missing dir", check_hello_path, 43, "C:\\NOWHERE\\HELLO.BBS", 'Y',
     " Could not open Hello File ", true},
    {"hello path is a directory", check_hello_path, 43, "C:\\WC30\\OLD.BBS", 'Y',
     " Could not open Hello File ", true},
    {"hello path not created", check_hello_path, 43, "", 'N', nullptr, true},
    {"hello path not created, anything", check_hello_path, 43, "junk", '\0', nullptr, true},

    {"bulletin path", check_bulletin_path, 43, "C:\\WC30\\DISP\\BULL99.BBS", 'Y', nullptr, true},
    {"bulletin path any extension", check_bulletin_path, 43, "C:\\WC30\\DISP\\BULL.TXT", 'Y', nullptr, true},
    {"bulletin path no full stop", check_bulletin_path, 43, "C:\\WC30\\DISP\\BULL99", 'Y', kInvalidPath, true},
    {"bulletin path blank", check_bulletin_path, 43, "", 'Y', kInvalidPath, true},
    {"bulletin path in a missing dir", check_bulletin_path, 43, "C:\\NOWHERE\\B.BBS", 'Y',
     " Could not open Bulletin File ", true},
    {"bulletin path unmapped drive", check_bulletin_path, 43, "E:\\B.BBS", 'Y',
     " Could not open Bulletin File \ndrive E: is not mapped (set GLEAN_DRIVE_E)", true},
    {"bulletin path not created", check_bulletin_path, 43, "", 'N', nullptr, true},

    {"add", check_add_overlay, 1, "A", 'Y', nullptr, false},
    {"overlay", check_add_overlay, 1, "O", 'Y', nullptr, false},
    {"small a", check_add_overlay, 1, "a", 'Y', kAddOverlay, false},
    {"add/overlay blank", check_add_overlay, 1, "", 'Y', kAddOverlay, false},
    {"add/overlay X", check_add_overlay, 1, "X", 'Y', kAddOverlay, false},
};
// clang-format on

TEST_F(ChecksTest, EveryCheckRoutineAcceptsAndRefuses) {
  // Taken once for the whole table, so every row is held to the starting tree and not to what the
  // row before it left.
  const std::vector<std::string> files_before = board_files();
  for (const CheckCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedDisplay d;
    Kit kit(d);
    Editor ed(kit);
    ed.config = default_node_config("007");
    // One flag sets both answers, so hello and bulletin rows share a column. With 'N' or a zero
    // byte the path checks must accept even "" or "junk".
    ed.config.create_hello[0] = ed.config.create_bulletin[0] = c.create_flag;
    ASSERT_TRUE(kit.windows.open(6, 0, 22, 77, frame::double_line, 0x3F, 0x3F));
    // Shown beforehand, so that a cursor hidden in the box, and visible again later, is the
    // check's doing.
    kit.show_cursor();
    std::string text = c.text;
    // A blank BBS name thus arrives as 24 spaces, not as an empty string.
    text.resize(c.width, ' ');
    const std::vector<std::string> boxes =
        c.message ? expected_boxes(c.message) : std::vector<std::string>{};
    // Queues at least one key. An accepted row has no boxes, so max(0, 1) leaves one spare key,
    // which shows below whether the check waited for input.
    for (size_t i = 0; i < std::max<size_t>(boxes.size(), 1); ++i) d.press(' ');  // answers a box
    const bool accepted = c.check(ed, text);
    if (c.message) {
      EXPECT_FALSE(accepted);
      EXPECT_EQ(d.error_texts, boxes);
      // One wait per box: a check that drew a box without pausing, or paused without a box, fails
      // here.
      ASSERT_EQ(d.waits.size(), boxes.size());
      for (const Screen& box : d.waits) EXPECT_EQ(box.cursor.visible, !c.cursor_hidden_in_box);
      EXPECT_TRUE(kit.screen.cursor.visible) << "shown again afterwards";
    } else {
      EXPECT_TRUE(accepted);
      // The streamed front() is evaluated only when the expectation fails, that is when the vector
      // has an element.
      EXPECT_TRUE(d.error_texts.empty()) << d.error_texts.front();
      // The spare key is still queued, so the accepted check read no input.
      EXPECT_EQ(d.pending(), 1u);
    }
    EXPECT_EQ(board_files(), files_before) << "no file left behind, none removed";
  }
  EXPECT_EQ(file_bytes("c/WC30/DISP/EXIST.BBS"), "keep");
}

struct YesNoCase {
  Check check;
  const char* text;
  char stored;  // first byte of the slot afterwards
};

// Each slot starts as 'Q', which is neither answer, so a refused text shows as 'Q' left in place.
// Accepted letters are stored in the case they were typed: "y" gives 'y', not 'Y'.
TEST_F(ChecksTest, YesNoAnswerIsWrittenIntoTheRecordAtOnce) {
  // clang-format off
  const YesNoCase cases[] = {
      {check_create_hello, "y", 'y'}, {check_create_hello, "N", 'N'}, {check_create_hello, "X", 'Q'},
      {check_create_bulletin, "Y", 'Y'}, {check_create_bulletin, "n", 'n'}, {check_create_bulletin, " ", 'Q'},
  };
  // clang-format on
  for (const YesNoCase& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptedDisplay d;
    Kit kit(d);
    Editor ed(kit);
    ed.config.create_hello[0] = ed.config.create_bulletin[0] = 'Q';
    // Answers the box of a refused text; for an accepted one it stays unread.
    d.press(' ');
    // The result is ignored because the table test already covers accepting and refusing.
    c.check(ed, c.text);
    const char* slot =
        c.check == check_create_hello ? ed.config.create_hello : ed.config.create_bulletin;
    EXPECT_EQ(slot[0], c.stored);
  }
}

TEST_F(ChecksTest, TestFileNameNeverLeavesOrRemovesAFile) {
  struct Case {
    const char* stored;
    bool passes;
  };
  write_bytes("c/WC30/DISP/READONLY.BBS", "old");
  // Set after the write, because an ordinary user could not open a 0444 file for writing. The name
  // is still expected to pass.
  chmod("c/WC30/DISP/READONLY.BBS", 0444);
  // clang-format off
  const Case cases[] = {
      {"C:\\WC30\\DISP\\NEW.BBS", true},       {"C:\\WC30\\DISP\\NEW.BBS      ", true},
      {"C:\\WC30\\DISP\\EXIST.BBS", true},     {"c:\\WC30\\disp\\Exist.bbs", true},
      {"C:\\WC30\\DISP\\READONLY.BBS", true},  {"C:\\WC30\\NOWHERE\\NEW.BBS", false},
      {"C:\\WC30\\DISP", false},               {"Z:\\NEW.BBS", false},
      {"LOCAL.BBS", true},
  };
  // clang-format on
  const std::vector<std::string> before = board_files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(test_file_name(c.stored), c.passes);
    // Compared after every case, so the second NEW.BBS row, with trailing blanks, also starts
    // without the file.
    EXPECT_EQ(board_files(), before);
    // This name has no drive and lands outside c, where board_files does not look.
    EXPECT_FALSE(std::filesystem::exists("LOCAL.BBS"));
  }
  EXPECT_EQ(file_bytes("c/WC30/DISP/EXIST.BBS"), "keep");
  // Listings compare names only, so the old bytes are checked separately.
  EXPECT_EQ(file_bytes("c/WC30/DISP/READONLY.BBS"), "old");
}

TEST_F(ChecksTest, PathExistsFollowsTheDosEdge) {
  std::filesystem::create_directories("c/board/wc30");
  EXPECT_TRUE(path_exists("C:\\BOARD\\WC30")) << "stored capitals find a small-letter directory";
  EXPECT_TRUE(test_file_name("C:\\BOARD\\WC30\\HELLO.BBS"));
  // The name test just above had to find this small-letter directory through capitals, and must
  // leave no HELLO.BBS in it.
  EXPECT_TRUE(std::filesystem::is_empty("c/board/wc30"));
  EXPECT_TRUE(path_exists("C:\\WC30"));
  // Mixed case and trailing blanks together, as a padded field would hold them.
  EXPECT_TRUE(path_exists("C:\\wc30\\Disp   "));
  EXPECT_TRUE(path_exists("C:\\WC30\\ACTIVITY.001")) << "a file counts";
  EXPECT_FALSE(path_exists("C:\\WC30\\MISSING"));
  EXPECT_FALSE(path_exists("K:\\WC30"));
  EXPECT_FALSE(path_exists(""));
}

}  // namespace
}  // namespace glean
