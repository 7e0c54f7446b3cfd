// Saving the node's record: the bytes written, the saved message, failures,
// and the record read back as the processor reads it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "common/dos/fixed_text.h"
#include "common/window/console.h"
#include "common/window/ticks.h"
#include "tests/editor/editor_test_support.h"

namespace glean {
namespace {

// Scripted key presses drive the editor through a node's form to F10, and the tests then compare
// GLEANSET.007 byte for byte with a record built in memory. Keys are queued on the display first,
// and run() plays them and returns the exit status. Screens kept at the waits show what was
// visible while the program paused, and the display's own clock tells how long the saved message
// stayed. The failure tests put a device or a pipe in the file's place before the run, so the
// write or the seek breaks after the form has been accepted.
class SaveTest : public EditorRun {
 protected:
  // Valid values for every field of an empty record, typed after the six
  // messages about its empty codes.
  void fill_empty_form() {
    for (int i = 0; i < 6; ++i) display.press(' ');
    // Rows 4 and 6 are "N", which is what lets the paths in rows 5 and 7 stay blank; with "Y"
    // there the form would want a path.
    const char* values[15] = {"Board", "Glean", "Roller", "C:\\WC30", "N",    "",     "N", "",
                              "@78@",  "@09@",  "@0F@",   "@09@",     "@0B@", "@0C@", "O"};
    for (int row = 0; row < 15; ++row) type_field(row, values[row]);
  }
};

TEST_F(SaveTest, NewNodeSavedWithF10) {
  std::string at_message;
  Screen message_screen;
  display.on_wait([&](const Screen& s) {
    // The hook runs at the waits, so it reads the file while the message is still up. The empty()
    // test keeps the first such moment and stops later waits from replacing it.
    if (saved_message_shown(s) && at_message.empty()) {
      at_message = file_bytes("GLEANSET.007");
      message_screen = s;
    }
  });
  answer_node("7");
  display.press(key::f10);
  EXPECT_EQ(run(), 0);
  const std::string expected = record_bytes(saved_default_record("007"));
  EXPECT_EQ(file_bytes("GLEANSET.007"), expected);
  EXPECT_EQ(at_message, expected) << "the record is in the file before the message shows";
  // The bytes as a reader of the file sees them.
  EXPECT_EQ(expected.substr(0, 25), std::string("YOUR BBS NAME") + std::string(11, ' ') + '\0');
  // The explicit length 4 keeps the closing NUL in the comparison; built from the literal alone,
  // the string would end before it. The id fills bytes 311 to 314, so the version starts at 315.
  EXPECT_EQ(expected.substr(311, 4), std::string("007\0", 4));
  EXPECT_EQ(expected.substr(315, 6), std::string("V 5.0\0", 6));
  EXPECT_EQ(expected.substr(87, 45), std::string(45, '\0'));
  EXPECT_EQ(expected.substr(267, 4), std::string(4, '\0'));
  // The message: one row in 0x5F with its shadow, no cursor; about 2.8 seconds.
  EXPECT_EQ(message_screen.at(13, 16), (Cell{' ', 0x5F}));
  EXPECT_EQ(message_screen.at(13, 61), (Cell{' ', 0x5F}));
  // The shadow lies one row down and two columns right of the box: columns 16 to 61 on row 13 give
  // 18 to 63 on row 14.
  EXPECT_EQ(message_screen.at(14, 18).attr, 0x08);
  EXPECT_EQ(message_screen.at(14, 63).attr, 0x08);
  EXPECT_FALSE(message_screen.cursor.visible);
  // No key is scripted after F10, so the message ends by its own time limit and the clock stands
  // at the full 51 ticks.
  EXPECT_EQ(display.now_ms(), ticks_to_ms(51));
  EXPECT_EQ(kit().screen.cells(), Screen{}.cells());
  EXPECT_EQ(out_text(), "");
  EXPECT_EQ(err_text(), "");
}

TEST_F(SaveTest, TypeAheadDoesNotCutTheMessageShort) {
  answer_node("7");
  display.press(key::f10);
  // This key is already waiting when the message opens, unlike one from press(). It must be thrown
  // away: the full 51 ticks pass and pending() is 0 afterwards.
  display.type_ahead('k');
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(display.now_ms(), ticks_to_ms(51));
  EXPECT_EQ(display.pending(), 0u);
}

TEST_F(SaveTest, AKeyEndsTheMessage) {
  answer_node("7");
  display.press(key::f10);
  // The key comes 1000 ms into the message, well before the limit of about 2800 ms, so the clock
  // stops at exactly 1000.
  display.press('k', 1000);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(display.now_ms(), 1000);
}

TEST_F(SaveTest, AltXDuringTheMessageAsksToQuitAfterTheRecordIsWritten) {
  answer_node("7");
  display.press(key::f10);
  // At 500 ms the message is still up, so the question opens on top of it. The last wait therefore
  // shows both, and quitting there can no longer undo the save.
  display.press(key::alt_x, 500);
  display.press('y');
  EXPECT_EQ(run(), 0);
  const Screen& question = display.waits.back();
  EXPECT_TRUE(saved_message_shown(question));
  EXPECT_EQ(question.at(9, 16), (Cell{0xDA, 0x7E}));
  EXPECT_EQ(file_bytes("GLEANSET.007"), record_bytes(saved_default_record("007")));
}

TEST_F(SaveTest, ExistingRecordKeepsWhatTheFormDoesNotEdit) {
  NodeConfig c = saved_default_record("003");       // copied from node 3
  std::memset(c.bbs_name, 'z', sizeof c.bbs_name);  // bytes behind the NUL
  // Six bytes are "Board" and its NUL, so the rest of the field still holds 'z'. On saving, the
  // form writes 24 characters and a NUL over bytes 0 to 24, and the 'z' bytes from 25 on must
  // survive.
  std::memcpy(c.bbs_name, "Board", 6);
  std::memset(c.reserved, 'r', sizeof c.reserved);
  std::memcpy(c.create_import, "Y", 2);
  std::memcpy(c.run_postcall, "E", 2);
  std::memcpy(c.version, "V 4.2", 6);
  const std::string extra = "bytes behind the record stay";
  write_bytes("GLEANSET.007", record_bytes(c) + extra);
  answer_node("7");
  display.press(key::f10);
  EXPECT_EQ(run(), 0);
  NodeConfig expected = c;
  std::memcpy(expected.bbs_name, ("Board" + std::string(19, ' ')).c_str(), 25);  // padded
  // The id comes from the node that was asked for, not from the record: "003" becomes "007". The
  // version is stamped in the same way, "V 4.2" becoming "V 5.0".
  std::memcpy(expected.node_id, "007", 4);
  std::memcpy(expected.version, "V 5.0", 6);
  const std::string bytes = file_bytes("GLEANSET.007");
  EXPECT_EQ(bytes, record_bytes(expected) + extra) << "never truncated";
  EXPECT_EQ(bytes.substr(25, 20), std::string(20, 'z'));
}

TEST_F(SaveTest, FullDiskEndsWithStatus7AndNoSavedMessage) {
  // On Linux /dev/full reads as NUL bytes and refuses writes with "no space left". The editor
  // therefore loads an empty record, and only the save fails.
  std::filesystem::create_symlink("/dev/full", "GLEANSET.007");
  answer_node("7");
  // The form must hold valid values first, or F10 would stop at a refused field and never reach
  // the write.
  fill_empty_form();
  display.press(key::f10);
  EXPECT_EQ(run(), 7);
  EXPECT_EQ(find_wait(saved_message_shown), nullptr);
  const std::string out = out_text();
  EXPECT_EQ(out.rfind("\nWrite failed, ret is 0", 0), 0u) << out;
  EXPECT_NE(err_text().find("No space left on device"), std::string::npos);
  EXPECT_EQ(display.error_texts.size(), 6u) << "only the empty-code messages";
  EXPECT_EQ(display.stops, 1);
}

TEST_F(SaveTest, SeekFailureEndsWithStatus7AndWritesNothing) {
  // A pipe cannot seek: the record is waiting in it when the editor reads.
  ASSERT_EQ(mkfifo("GLEANSET.007", 0644), 0);
  // Opening for both reading and writing keeps the two ends of the pipe alive, so the editor's own
  // open does not wait for a partner. O_NONBLOCK makes the final read return -1 on an empty pipe
  // instead of hanging.
  const int fd = open("GLEANSET.007", O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  const std::string record = record_bytes(saved_default_record("007"));
  ASSERT_EQ(write(fd, record.data(), record.size()), static_cast<ssize_t>(record.size()));
  answer_node("7");
  display.press(key::f10);
  EXPECT_EQ(run(), 7);
  EXPECT_EQ(err_text(), "lseek to beginning failed: Illegal seek\n");
  EXPECT_EQ(find_wait(saved_message_shown), nullptr);
  char left[8];
  EXPECT_EQ(read(fd, left, sizeof left), -1) << "nothing was written into the pipe";
  close(fd);
}

TEST_F(SaveTest, RecordReadBackAsTheProcessorReadsIt) {
  answer_node("7");
  type_field(0, "The Leech Pit");
  type_field(1, "mary-jo");
  // A letter after a hyphen or a blank is raised, one after an apostrophe is not: "Mary-Jo" but
  // "O'neil Smith".
  type_field(2, "o'neil smith");
  type_field(3, "c:\\wc30\\disp");
  type_field(4, "y");
  type_field(5, "c:\\wc30\\disp\\hello1.bbs");
  type_field(6, "n");
  type_field(7, "");
  type_field(8, "@1e@");
  type_field(9, "@C0@");
  type_field(10, "@0A@");
  type_field(11, "@1G@");
  type_field(12, "@07@");
  type_field(13, "@4F@");
  type_field(14, "a");
  display.press(key::f10);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(display.error_texts.empty()) << display.error_texts.front();

  NodeConfig read{};
  NodeFile file = read_node_config("007", read).file;
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(record_bytes(read), file_bytes("GLEANSET.007"));
  struct Expected {
    std::string_view got;
    std::string want;
  };
  // Text fields come back padded with blanks to the width of the form field: 13 characters and 11
  // blanks make the 24 of the board name, 23 and 20 make the 43 of a path.
  const Expected fields[] = {
      {field_text(read.bbs_name), "The Leech Pit" + std::string(11, ' ')},
      {field_text(read.sysop_first_name), "Mary-Jo" + std::string(8, ' ')},
      {field_text(read.sysop_last_name), "O'neil Smith" + std::string(13, ' ')},
      {field_text(read.activity_log_path), "C:\\WC30\\DISP" + std::string(31, ' ')},
      {field_text(read.create_hello), "Y"},
      {field_text(read.hello_path), "C:\\WC30\\DISP\\HELLO1.BBS" + std::string(20, ' ')},
      {field_text(read.create_bulletin), "N"},
      {field_text(read.bulletin_path), std::string(43, ' ')},
      {field_text(read.header_code), "@1E@"},
      {field_text(read.heading_code), "@C0@"},
      {field_text(read.detail_code_1), "@0A@"},
      {field_text(read.detail_code_2), "@1G@"},
      {field_text(read.detail_code_3), "@07@"},
      {field_text(read.sysop_code), "@4F@"},
      {field_text(read.add_overlay), "A"},
      {field_text(read.node_id), "007"},
      {field_text(read.version), "V 5.0"},
      {field_text(read.create_import), ""},
      {field_text(read.run_postcall), ""},
  };
  for (const Expected& f : fields) EXPECT_EQ(f.got, f.want);
  // The reader's own helpers must understand the stored letters: "Y" is on, "N" is off and "A"
  // means adding to the bulletin.
  EXPECT_TRUE(setting_on(read.create_hello));
  EXPECT_FALSE(setting_on(read.create_bulletin));
  EXPECT_TRUE(adds_pages(read));
  EXPECT_FALSE(std::filesystem::exists("c/WC30/DISP/HELLO1.BBS")) << "the check left no file";
}

}  // namespace
}  // namespace glean
