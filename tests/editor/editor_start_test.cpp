// gleanset start-up, the node prompt, the quit confirmation and the ways out.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/process/program_exit.h"
#include "tests/editor/editor_test_support.h"
#include "tests/support/screen_dump.h"
#include "tests/support/small_disk.h"

namespace glean {
namespace {

using StartTest = EditorRun;

// The screen at the node prompt.
const std::string kStartScreen = golden_dump(R"(
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░┌──────────────────────────────────────────────────────┐░░░░░░░░░░░░| 09x12 30x56 09x12
|░░░░░░░░░░░░│           Glean Roller Configuration V 1.0           │░░░░░░░░░░░░| 09x12 30x12 3Fx32 30x12 08x2 09x10
|░░░░░░░░░░░░└──────────────────────────────────────────────────────┘░░░░░░░░░░░░| 09x12 30x56 08x2 09x10
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x14 08x56 09x10
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░░░░░░░░╔═══════════════════════════════════════╗░░░░░░░░░░░░░░░░░░░░| 09x19 30x41 09x20
|░░░░░░░░░░░░░░░░░░░║  What Node are you configuring?       ║░░░░░░░░░░░░░░░░░░░░| 09x19 30x41 08x2 09x18
|░░░░░░░░░░░░░░░░░░░╚═══════════════════════════════════════╝░░░░░░░░░░░░░░░░░░░░| 09x19 30x41 08x2 09x18
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x21 08x41 09x18
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x80
|░[F1]=Help░░░░░░░░░░░░░░░░░░░░░[F10=Save & Quit]░░░░░░░░░░░░░░░░░░░░░[ESC]=Quit░| 55x1 5Fx9 55x21 5Fx17 55x21 5Fx10 55x1
)");

// The quit question over the background (rows 9 to 12).
const std::string kQuitRows = golden_dump(R"(
|░░░░░░░░░░░░░░░░┌────────────────────────────────────────────────┐░░░░░░░░░░░░░░| 09x16 7Ex50 09x14
|░░░░░░░░░░░░░░░░│ Quit Glean Roll Configuration, are you sure? Y │░░░░░░░░░░░░░░| 09x16 7Ex1 70x46 6Ex1 70x1 7Ex1 08x2 09x12
|░░░░░░░░░░░░░░░░└────────────────────────────────────────────────┘░░░░░░░░░░░░░░| 09x16 7Ex50 08x2 09x12
|░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░| 09x18 08x50 09x12
)");

// The first wait comes once the start screen is fully drawn and before any key is taken, so
// waits[0] can be compared whole with the golden dump.
TEST_F(StartTest, StartScreenAndNodePrompt) {
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  ASSERT_FALSE(display.waits.empty());
  const Screen& s = display.waits[0];
  // The shaded background, the key line, the title box and the node prompt
  // (double frame, label, empty field), each box with its shadow; the cursor
  // on the field.
  EXPECT_EQ(screen_dump(s), kStartScreen);
  EXPECT_EQ(s.cursor, (Cursor{7, 54, true}));
}

TEST_F(StartTest, EscAtThePromptRestoresTheScreenAndCreatesNothing) {
  // A digit is typed but not confirmed. The node file is made only after Enter accepts the id, so
  // Esc here must leave the directory without one.
  display.press('4');
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(kit().screen.cells(), Screen{}.cells());
  EXPECT_EQ(kit().screen.cursor, (Cursor{0, 0, true}));
  // rfind with position 0 matches only at the start of the name, so npos means the name does not
  // begin with GLEANSET.
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().rfind("GLEANSET", 0), std::string::npos) << e.path();
  EXPECT_EQ(display.stops, 1);
  EXPECT_EQ(out_text(), "");
}

TEST_F(StartTest, HelpCategoryOfTheNodePrompt) {
  std::vector<int> categories;
  // One category is recorded per wait, and four keys make four waits. The third is the error box,
  // which must not change the category of the prompt below it.
  display.on_wait([&](const Screen&) { categories.push_back(kit().windows.help_category()); });
  display.press('0');
  display.press(key::enter);  // refused: the box waits for a key
  display.press(' ');
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(categories, (std::vector<int>{17, 17, 17, 17})) << "17 stays over the error box";
}

// One typed id and the file it should lead to; the null pointer also decides whether the script
// needs an extra key for the error box.
struct NodeIdCase {
  const char* typed;
  const char* file;  // nullptr: refused with "Invalid Node ID"
};

// Short ids are filled with zeros on the left to three characters, and a leading blank counts as a
// zero: "7" gives 007, "A" gives 00A, " 5" gives 005. A lone "0" is refused, with or without a
// blank before it, while "00" and "000" are both accepted as node 000.
TEST_F(StartTest, NodeIds) {
  // clang-format off
  const NodeIdCase cases[] = {
      {"7", "GLEANSET.007"},   {"42", "GLEANSET.042"}, {"12", "GLEANSET.012"}, {"00", "GLEANSET.000"},
      {"000", "GLEANSET.000"}, {"A", "GLEANSET.00A"},  {"001", "GLEANSET.001"}, {" 5", "GLEANSET.005"},
      {"0", nullptr},          {"", nullptr},          {"  ", nullptr},        {" 0", nullptr},
  };
  // clang-format on
  for (const NodeIdCase& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    ScriptedDisplay d;
    d.press_text(c.typed);
    d.press(key::enter);
    if (!c.file) d.press(' ');  // answers the error box
    // For an accepted id this Esc leaves the form; for a refused one it leaves the prompt, which
    // is open again after the box.
    d.press(key::esc);
    EXPECT_EQ(run(d), 0);
    if (c.file) {
      EXPECT_TRUE(d.error_texts.empty());
      EXPECT_TRUE(std::filesystem::exists(c.file));
      EXPECT_EQ(std::filesystem::file_size(c.file), 0u) << "a new node's file is created empty";
      // "00" and "000" share GLEANSET.000. If the empty file stayed, the second case would open it
      // as an existing record and get messages about its empty codes, so error_texts would not be
      // empty.
      std::filesystem::remove(c.file);
    } else {
      EXPECT_EQ(d.error_texts, (std::vector<std::string>{"Invalid Node ID"}));
    }
    // This runs for refused ids too, and after the removal above it also catches a file created
    // under an unexpected name.
    for (const auto& e : std::filesystem::directory_iterator("."))
      EXPECT_NE(e.path().filename().string().rfind("GLEANSET", 0), 0u) << "left: " << e.path();
  }
}

TEST_F(StartTest, InvalidNodeIdBoxHidesTheCursorAndKeepsTheField) {
  std::vector<Cursor> cursors;
  display.on_wait([&](const Screen& s) { cursors.push_back(s.cursor); });
  display.press('0');
  display.press(key::enter);
  display.press(' ');
  // The refused "0" is still in the field, so it is cleared before the new id is typed.
  display.press(key::ctrl_y);
  display.press('7');
  display.press(key::enter);
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  // Waits 0 and 1 take '0' and Enter, wait 2 is the box and wait 3 the prompt again. The size is
  // asserted first because the indexing below would otherwise run past the end.
  ASSERT_GE(cursors.size(), 4u);
  EXPECT_FALSE(cursors[2].visible) << "while the box is up";
  EXPECT_EQ(cursors[3], (Cursor{7, 54, true})) << "back on the field's first position";
  EXPECT_TRUE(std::filesystem::exists("GLEANSET.007"));
}

// An answer to the quit question and whether it ends the program.
struct QuitCase {
  KeyCode answer;
  bool quits;
};

// Every case plays the same keys and differs only in the answer. Enter counts as yes because Y is
// the default, and Esc counts as no.
TEST_F(StartTest, QuitConfirmationAnswers) {
  const QuitCase cases[] = {
      {key::enter, true}, {'y', true}, {'Y', true}, {'n', false}, {'N', false}, {key::esc, false},
  };
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(c.answer);
    ScriptedDisplay d;
    d.press('4');
    d.press(key::alt_x);
    d.press('x');         // ignored
    d.press(key::alt_x);  // ignored while the question is up
    d.press(c.answer);
    // After a "no" the prompt still holds the 4, so this 2 makes "42" and Enter creates
    // GLEANSET.042. After a "yes" the program has ended and these keys are never read, so the
    // file's existence tells the two outcomes apart.
    d.press('2');
    d.press(key::enter);
    d.press(key::esc);
    EXPECT_EQ(run(d), 0);
    EXPECT_EQ(std::filesystem::exists("GLEANSET.042"), !c.quits)
        << "the prompt kept what was typed";
    // Removed so that a later "yes" case does not find the file of an earlier "no"; when the file
    // does not exist, the call does nothing.
    std::filesystem::remove("GLEANSET.042");
    if (c.quits) {
      EXPECT_EQ(kit().screen.cells(), Screen{}.cells());
    }
    // The question: its window, the text, the default answer under the cursor.
    ASSERT_GE(d.waits.size(), 3u);
    // Waits 0 and 1 belong to '4' and Alt-X, so wait 2 is the first with the question up. Wait 4
    // comes after the ignored 'x' and the second Alt-X, just before the answer.
    const Screen& q = d.waits[2];
    EXPECT_EQ(screen_dump(q, 9, 12), kQuitRows);
    EXPECT_EQ(q.cursor, (Cursor{10, 63, true}));
    ASSERT_GE(d.waits.size(), 5u);
    EXPECT_EQ(d.waits[4].cells(), q.cells()) << "the second Alt-X opened nothing";
  }
}

TEST_F(StartTest, QuitConfirmationDropsTypeAhead) {
  display.press(key::alt_x);
  // Had this 'y' been accepted, the program would have ended there with 'n' and Esc unread. A
  // pending count of 0 shows that the question was answered by 'n' and the prompt left by Esc.
  display.type_ahead('y');  // typed before the question: dropped
  display.press('n');
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(display.pending(), 0u);
}

// The node file already exists once the form is open, so the check is on its size: 0 bytes means
// the typed name was not written.
TEST_F(StartTest, QuitFromTheFormSavesNothing) {
  answer_node("7");
  display.press_text("New Name");
  display.press(key::alt_x);
  display.press('y');
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(std::filesystem::file_size("GLEANSET.007"), 0u);
  EXPECT_EQ(kit().screen.cells(), Screen{}.cells());
}

// The first run creates the file and leaves it empty. The second finds it there and shows an empty
// record, not the defaults a new node gets, so each of its codes is refused before the form can be
// used.
TEST_F(StartTest, NewNodeQuitLeavesAnEmptyFileThatReopensWithEmptyFields) {
  answer_node("7");
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(std::filesystem::file_size("GLEANSET.007"), 0u);

  ScriptedDisplay again;
  // The carriage return in the text serves as the Enter key.
  again.press_text("7\r");
  for (int i = 0; i < 6; ++i) again.press(' ');  // the stored-code messages
  again.press(key::esc);
  EXPECT_EQ(run(again), 0);
  EXPECT_EQ(again.error_texts,
            std::vector<std::string>(6, "Wildcat @ codes must begin and end with @ symbols"));
  // The loop keeps the last wait that shows the form with its first label fully readable, which is
  // the state after the messages have been answered.
  const Screen* form = nullptr;
  for (const Screen& s : again.waits)
    if (form_shown(s) && s.text(kFormTop, 3, 32) == "B.B.S. Name ..................") form = &s;
  ASSERT_NE(form, nullptr);
  for (int row = 0; row < 15; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(form->text(kFormTop + row, kFieldScreenCol, kFieldScreenCol + kFieldWidths[row] - 1),
              std::string(kFieldWidths[row], ' '));
  }
  // Rows 8 to 13 hold the @ codes, each with a preview beside it. The end column is inclusive, so
  // adding 32 covers 33 blanks.
  for (int row = 8; row <= 13; ++row)
    EXPECT_EQ(form->text(kFormTop + row, kPreviewScreenCol, kPreviewScreenCol + 32),
              std::string(33, ' '));
  EXPECT_EQ(std::filesystem::file_size("GLEANSET.007"), 0u);
}

TEST_F(StartTest, NodeFileThatCannotBeOpenedEndsWithStatus1) {
  // A directory under the node file's name cannot be opened for writing, whatever rights the user
  // has.
  std::filesystem::create_directory("GLEANSET.007");
  answer_node("7");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(out_text(), "Unable to open GLEANSET.007\n");
  EXPECT_EQ(display.stops, 1) << "the terminal is restored all the same";
}

TEST_F(StartTest, ReadOnlyNodeFileCannotBeOpened) {
  write_bytes("GLEANSET.007", "");
  chmod("GLEANSET.007", 0444);
  // With the rights that ignore file modes (root, as on CI) the file sits on
  // a read-only disk instead, which nobody can open for writing.
  std::optional<SmallDisk> disk;
  // Declared after the disk so that it is destroyed first: locals go in reverse order, and the
  // disk must not be released while the current directory is still inside it.
  std::optional<CurrentDir> inside;
  if (access("GLEANSET.007", W_OK) == 0) {
    disk.emplace("ro", "64k");
    if (!disk->mounted()) GTEST_SKIP() << "running as root: " << disk->why_not();
    // The file has to be written before the disk turns read-only. The test then moves into "ro",
    // because the editor looks for the node file in the current directory.
    write_bytes("ro/GLEANSET.007", "");
    ASSERT_TRUE(disk->make_read_only());
    inside.emplace("ro");
  }
  answer_node("7");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(out_text(), "Unable to open GLEANSET.007\n");
}

// File names are matched without regard to case, as under DOS. The editor must show the record of
// the small-letter file and must not create a second one in capitals.
TEST_F(StartTest, ExistingFileInAnotherLetterCaseIsOpened) {
  NodeConfig c = default_node_config("007");
  // Sixteen bytes are the 15 letters and blanks plus the NUL; the form then pads the name to its
  // 24 columns.
  std::memcpy(c.bbs_name, "Lower Case File", 16);
  write_bytes("gleanset.007", record_bytes(c));
  answer_node("7");
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(std::filesystem::exists("GLEANSET.007"));
  const Screen* form = find_wait(form_shown);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->text(kFormTop, kFieldScreenCol, kFieldScreenCol + 23),
            "Lower Case File         ");
}

TEST_F(StartTest, ErrorExitMessages) {
  struct Case {
    int status;
    const char* out;
  };
  const Case cases[] = {
      {1, "\nInvalid coordinates\n"}, {3, "\nMemory allocation error\n"}, {7, "\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    ScriptedDisplay d(false);  // no terminal: console lines go straight out
    FILE* out = tmpfile();
    Kit kit(d, out, out);
    Editor ed(kit);
    // A window of 90 columns does not fit the 80-column screen. The text left by this failure is
    // printed for status 1 only; status 3 has its own message and status 7 prints just an empty
    // line.
    kit.windows.open(0, 0, 30, 90, frame::single, 0x07, 0x07);  // fails: sets the kit's text
    // exit_message returns the status it was given and does not end the process, so the loop can
    // go through the cases in one run.
    EXPECT_EQ(ed.program.exit_message(static_cast<ExitStatus>(c.status)), c.status);
    EXPECT_EQ(stream_bytes(out), c.out);
    fclose(out);
  }
}

TEST_F(StartTest, WithoutATerminalTheProgramSaysSoAndEnds) {
  const std::string program = std::string(GLEAN_BINARY_DIR) + "/bin/gleanset";
  // The built program runs in a shell of its own, with none of its standard streams on a terminal.
  // TERM is set so that a missing terminal type cannot be the cause of the failure.
  const std::string command = "TERM=xterm " + program + " </dev/null >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  // The exit status is meaningful only if the command ended normally and was not killed by a
  // signal, so this is asserted first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(file_bytes("out.txt"), "");
  const std::string err = file_bytes("err.txt");
  EXPECT_NE(err.find("terminal"), std::string::npos) << err;
  // One newline in all: the user gets a single line of explanation, and standard output stays
  // empty.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_NE(e.path().filename().string().rfind("GLEANSET", 0), 0u);
}

}  // namespace
}  // namespace glean
