// gleanset start-up, the node prompt, the quit confirmation and the ways out.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/process/program_exit.h"
#include "tests/editor_test_support.h"

namespace glean {
namespace {

using StartTest = EditorRun;

TEST_F(StartTest, StartScreenAndNodePrompt) {
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  ASSERT_FALSE(display.waits.empty());
  // waits[0] was taken before the first key was read, so it shows the start screen untouched by
  // the Esc. Positions are row then column, counted from 0, and text() takes its first and last
  // column inclusively: 1 to 9 are the nine characters of [F1]=Help.
  const Screen& s = display.waits[0];
  // Background and key line.
  EXPECT_EQ(s.at(0, 0), (Cell{0xB0, 0x09}));
  EXPECT_EQ(s.at(23, 79), (Cell{0xB0, 0x09}));
  EXPECT_EQ(s.at(24, 0), (Cell{0xB0, 0x55}));
  EXPECT_EQ(s.at(24, 79), (Cell{0xB0, 0x55}));
  EXPECT_EQ(s.text(24, 1, 9), "[F1]=Help");
  EXPECT_EQ(s.at(24, 1).attr, 0x5F);
  EXPECT_EQ(s.text(24, 31, 47), "[F10=Save & Quit]");
  EXPECT_EQ(s.at(24, 47).attr, 0x5F);
  EXPECT_EQ(s.text(24, 69, 78), "[ESC]=Quit");
  EXPECT_EQ(s.at(24, 78).attr, 0x5F);
  // Title box with its shadow.
  EXPECT_EQ(s.at(1, 12), (Cell{0xDA, 0x30}));
  EXPECT_EQ(s.at(3, 67), (Cell{0xD9, 0x30}));
  EXPECT_EQ(s.text(2, 24, 55), "Glean Roller Configuration V 1.0");
  EXPECT_EQ(s.at(2, 24).attr, 0x3F);
  EXPECT_EQ(s.at(2, 23), (Cell{' ', 0x30}));
  // A shadow changes only the attribute: the background character 0xB0 stays and 0x09 becomes
  // 0x08. On row 4 it starts at column 14, two columns right of the box's edge at 12, so column 13
  // still has the background's attribute.
  EXPECT_EQ(s.at(2, 68), (Cell{0xB0, 0x08}));
  EXPECT_EQ(s.at(4, 14), (Cell{0xB0, 0x08}));
  EXPECT_EQ(s.at(4, 13), (Cell{0xB0, 0x09}));
  // Node prompt: double frame, label, empty field, cursor on it.
  EXPECT_EQ(s.at(6, 19), (Cell{0xC9, 0x30}));
  EXPECT_EQ(s.at(8, 59), (Cell{0xBC, 0x30}));
  EXPECT_EQ(s.text(7, 22, 52), "What Node are you configuring? ");
  EXPECT_EQ(s.at(7, 22).attr, 0x30);
  // Columns 54 to 56 are the whole field, three characters wide like the suffix of a node file.
  EXPECT_EQ(s.text(7, 54, 56), "   ");
  EXPECT_EQ(s.at(9, 61).attr, 0x08) << "prompt shadow";
  EXPECT_EQ(s.cursor, (Cursor{7, 54, true}));
}

TEST_F(StartTest, EscAtThePromptRestoresTheScreenAndCreatesNothing) {
  display.press('4');
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  // A default Screen stands for the display before the program drew on it, so equal cells mean
  // that every window and the background were taken away.
  EXPECT_EQ(kit().screen.cells(), Screen{}.cells());
  EXPECT_EQ(kit().screen.cursor, (Cursor{0, 0, true}));
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().rfind("GLEANSET", 0), std::string::npos) << e.path();
  EXPECT_EQ(display.stops, 1);
  EXPECT_EQ(out_text(), "");
}

TEST_F(StartTest, HelpCategoryOfTheNodePrompt) {
  std::vector<int> categories;
  // One category is recorded for each key wait, so four keys give four entries. kit() is valid
  // inside the callback because run() creates the Kit before any wait.
  display.on_wait([&](const Screen&) { categories.push_back(kit().windows.help_category()); });
  display.press('0');
  display.press(key::enter);  // refused: the box waits for a key
  display.press(' ');
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(categories, (std::vector<int>{17, 17, 17, 17})) << "17 stays over the error box";
}

struct NodeIdCase {
  const char* typed;
  const char* file;  // nullptr: refused with "Invalid Node ID"
};

TEST_F(StartTest, NodeIds) {
  // Accepted ids lose their leading blank and are filled with zeros on the left to three
  // characters: " 5" gives 005 and "A" gives 00A. A single 0 is refused, with or without a blank
  // before it, yet 00 and 000 are both accepted as node 000.
  const NodeIdCase cases[] = {
      {"7", "GLEANSET.007"},   {"42", "GLEANSET.042"}, {"12", "GLEANSET.012"}, {"00", "GLEANSET.000"},
      {"000", "GLEANSET.000"}, {"A", "GLEANSET.00A"},  {"001", "GLEANSET.001"}, {" 5", "GLEANSET.005"},
      {"0", nullptr},          {"", nullptr},          {"  ", nullptr},        {" 0", nullptr},
  };
  for (const NodeIdCase& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    // Each case has its own display, so queued keys, waits and error texts do not carry over from
    // the case before.
    ScriptedDisplay d;
    d.press_text(c.typed);
    d.press(key::enter);
    if (!c.file) d.press(' ');  // answers the error box
    // This Esc leaves the form after an accepted id, or the prompt after a refused one.
    d.press(key::esc);
    EXPECT_EQ(run(d), 0);
    if (c.file) {
      EXPECT_TRUE(d.error_texts.empty());
      EXPECT_TRUE(std::filesystem::exists(c.file));
      EXPECT_EQ(std::filesystem::file_size(c.file), 0u) << "a new node's file is created empty";
      // Several ids lead to the same file, such as 00 and 000, so it has to go before the next
      // case. The scan at the end of the loop also relies on this.
      std::filesystem::remove(c.file);
    } else {
      EXPECT_EQ(d.error_texts, (std::vector<std::string>{"Invalid Node ID"}));
    }
    for (const auto& e : std::filesystem::directory_iterator("."))
      EXPECT_NE(e.path().filename().string().rfind("GLEANSET", 0), 0u) << "left: " << e.path();
  }
}

TEST_F(StartTest, InvalidNodeIdBoxHidesTheCursorAndKeepsTheField) {
  std::vector<Cursor> cursors;
  // The waits are numbered from 0: before the 0, before Enter, with the box up, and back at the
  // prompt. Hence index 2 is the box and index 3 the field.
  display.on_wait([&](const Screen& s) { cursors.push_back(s.cursor); });
  display.press('0');
  display.press(key::enter);
  display.press(' ');
  display.press(key::ctrl_y);
  display.press('7');
  display.press(key::enter);
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  ASSERT_GE(cursors.size(), 4u);
  EXPECT_FALSE(cursors[2].visible) << "while the box is up";
  EXPECT_EQ(cursors[3], (Cursor{7, 54, true})) << "back on the field's first position";
  EXPECT_TRUE(std::filesystem::exists("GLEANSET.007"));
}

// One answer to the quit question; quits is false where the program must go back to the prompt.
struct QuitCase {
  KeyCode answer;
  bool quits;
};

TEST_F(StartTest, QuitConfirmationAnswers) {
  const QuitCase cases[] = {
      {key::enter, true}, {'y', true}, {'Y', true}, {'n', false}, {'N', false}, {key::esc, false},
  };
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(c.answer);
    ScriptedDisplay d;
    // The 4 typed here and the 2 typed after the answer show whether the prompt kept its text.
    // After a refusal they join to 42 and Enter creates GLEANSET.042; after a yes the 2 is never
    // read and no file appears.
    d.press('4');
    d.press(key::alt_x);
    d.press('x');         // ignored
    d.press(key::alt_x);  // ignored while the question is up
    d.press(c.answer);
    d.press('2');
    d.press(key::enter);
    d.press(key::esc);
    EXPECT_EQ(run(d), 0);
    EXPECT_EQ(std::filesystem::exists("GLEANSET.042"), !c.quits) << "the prompt kept what was typed";
    // remove only returns false when there is no such file, so it needs no check for the cases
    // that quit.
    std::filesystem::remove("GLEANSET.042");
    if (c.quits) {
      EXPECT_EQ(kit().screen.cells(), Screen{}.cells());
    }
    // The question: its window, the text, the default answer under the cursor.
    ASSERT_GE(d.waits.size(), 3u);
    // Waits 0 and 1 come before the 4 and the Alt-X, so 2 is the first with the question up. Wait
    // 4 follows the ignored x and second Alt-X, and must look the same.
    const Screen& q = d.waits[2];
    EXPECT_EQ(q.at(9, 16), (Cell{0xDA, 0x7E}));
    EXPECT_EQ(q.at(11, 65), (Cell{0xD9, 0x7E}));
    EXPECT_EQ(q.text(10, 17, 63), " Quit Glean Roll Configuration, are you sure? Y");
    EXPECT_EQ(q.at(10, 17).attr, 0x70);
    EXPECT_EQ(q.at(10, 63), (Cell{'Y', 0x6E}));
    EXPECT_EQ(q.at(10, 64), (Cell{' ', 0x70}));
    EXPECT_EQ(q.at(12, 67).attr, 0x08);
    EXPECT_EQ(q.cursor, (Cursor{10, 63, true}));
    ASSERT_GE(d.waits.size(), 5u);
    EXPECT_EQ(d.waits[4].cells(), q.cells()) << "the second Alt-X opened nothing";
  }
}

TEST_F(StartTest, QuitConfirmationDropsTypeAhead) {
  display.press(key::alt_x);
  display.type_ahead('y');  // typed before the question: dropped
  display.press('n');
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  // Had the early y been taken as the answer, the program would have ended with n and Esc unread.
  // An empty queue shows that both were used.
  EXPECT_EQ(display.pending(), 0u);
}

TEST_F(StartTest, QuitFromTheFormSavesNothing) {
  answer_node("7");
  display.press_text("New Name");
  display.press(key::alt_x);
  display.press('y');
  EXPECT_EQ(run(), 0);
  // Answering the prompt creates the file empty; the name typed into the form reaches it only
  // through a save, so its size stays 0.
  EXPECT_EQ(std::filesystem::file_size("GLEANSET.007"), 0u);
  EXPECT_EQ(kit().screen.cells(), Screen{}.cells());
}

TEST_F(StartTest, NewNodeQuitLeavesAnEmptyFileThatReopensWithEmptyFields) {
  answer_node("7");
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(std::filesystem::file_size("GLEANSET.007"), 0u);

  ScriptedDisplay again;
  // The file now exists, so this run reads it instead of filling the form with a new node's
  // defaults. The \r serves as Enter.
  again.press_text("7\r");
  // Rows 8 to 13 hold six codes of four characters. All are blank here, so each one brings up a
  // message that takes a key.
  for (int i = 0; i < 6; ++i) again.press(' ');  // the stored-code messages
  again.press(key::esc);
  EXPECT_EQ(run(again), 0);
  EXPECT_EQ(again.error_texts,
            std::vector<std::string>(6, "Wildcat @ codes must begin and end with @ symbols"));
  const Screen* form = nullptr;
  // The loop has no break, so form ends up at the last matching wait, after the messages, where
  // find_wait would give the first.
  for (const Screen& s : again.waits)
    if (form_shown(s) && s.text(kFormTop, 3, 32) == "B.B.S. Name ..................") form = &s;
  ASSERT_NE(form, nullptr);
  for (int row = 0; row < 15; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(form->text(kFormTop + row, kFieldScreenCol, kFieldScreenCol + kFieldWidths[row] - 1),
              std::string(kFieldWidths[row], ' '));
  }
  for (int row = 8; row <= 13; ++row)
    EXPECT_EQ(form->text(kFormTop + row, kPreviewScreenCol, kPreviewScreenCol + 32), std::string(33, ' '));
  EXPECT_EQ(std::filesystem::file_size("GLEANSET.007"), 0u);
}

TEST_F(StartTest, NodeFileThatCannotBeOpenedEndsWithStatus1) {
  // A directory of that name makes the open fail whatever rights the test runs with, unlike a file
  // mode.
  std::filesystem::create_directory("GLEANSET.007");
  answer_node("7");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(out_text(), "Unable to open GLEANSET.007\n");
  EXPECT_EQ(display.stops, 1) << "the terminal is restored all the same";
}

TEST_F(StartTest, ReadOnlyNodeFileCannotBeOpened) {
  write_bytes("GLEANSET.007", "");
  // The file can still be read, so the refusal shows that the editor asks for write access when it
  // opens a node, before anything is saved.
  chmod("GLEANSET.007", 0444);
  if (access("GLEANSET.007", W_OK) == 0) GTEST_SKIP() << "running with rights that ignore file modes";
  answer_node("7");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(out_text(), "Unable to open GLEANSET.007\n");
}

TEST_F(StartTest, ExistingFileInAnotherLetterCaseIsOpened) {
  NodeConfig c = default_node_config("007");
  // Fifteen letters and the terminating zero make 16 bytes. On the screen the name is filled with
  // nine blanks to the field's 24 columns.
  std::memcpy(c.bbs_name, "Lower Case File", 16);
  write_bytes("gleanset.007", record_bytes(c));
  answer_node("7");
  display.press(key::esc);
  EXPECT_EQ(run(), 0);
  // The existing file must be used under its own name, with no second one in capitals beside it.
  EXPECT_FALSE(std::filesystem::exists("GLEANSET.007"));
  const Screen* form = find_wait(form_shown);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->text(kFormTop, kFieldScreenCol, kFieldScreenCol + 23), "Lower Case File         ");
}

TEST_F(StartTest, ErrorExitMessages) {
  struct Case {
    int status;
    const char* out;
  };
  // The same failed window comes before each case, yet only status 1 prints its text. Status 3 has
  // a text of its own and 7 prints just the line end.
  const Case cases[] = {{1, "\nInvalid coordinates\n"}, {3, "\nMemory allocation error\n"}, {7, "\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    ScriptedDisplay d(false);  // no terminal: console lines go straight out
    FILE* out = tmpfile();
    Kit kit(d, out, out);
    Editor ed(kit);
    kit.windows.open(0, 0, 30, 90, frame::single, 0x07, 0x07);  // fails: sets the kit's text
    try {
      error_exit(ed, c.status);
      // error_exit leaves by throwing ProgramExit; reaching this line means it came back to its
      // caller.
      ADD_FAILURE() << "error_exit returned";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, c.status);
    }
    EXPECT_EQ(stream_bytes(out), c.out);
    fclose(out);
  }
}

TEST_F(StartTest, WithoutATerminalTheProgramSaysSoAndEnds) {
  const std::string program = std::string(GLEAN_BINARY_DIR) + "/bin/gleanset";
  // TERM names a usable type, so the refusal comes from the redirected streams. The output files
  // land in the fixture's temporary directory, which is the current one.
  const std::string command = "TERM=xterm " + program + " </dev/null >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(file_bytes("out.txt"), "");
  const std::string err = file_bytes("err.txt");
  EXPECT_NE(err.find("terminal"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_NE(e.path().filename().string().rfind("GLEANSET", 0), 0u);
}

}  // namespace
}  // namespace glean
