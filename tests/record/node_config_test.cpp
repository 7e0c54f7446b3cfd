/*
 * Pins the 323-byte node record byte for byte, then the functions that read, open and save it as a
 * GLEANSET file. The processor's read_node_config needs an existing file and reports the name it
 * looked for otherwise, while the editor's open_node_config creates a missing one and fills the
 * record with defaults. save_node_config writes through the file that the open returned, so the
 * save test opens, changes a field, saves and then compares the bytes on disk.
 */
#include "common/record/node_config.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>

#include "common/dos/fixed_text.h"
#include "tests/support/temp_dir.h"

namespace glean {
namespace {

// Takes the raw memory of the record, zero bytes included, so a comparison sees more than the text
// of each field.
std::string bytes_of(const NodeConfig& c) { return {reinterpret_cast<const char*>(&c), sizeof c}; }

std::string at(const std::string& bytes, size_t offset, size_t n) {
  return bytes.substr(offset, n);
}

TEST(NodeConfigTest, NewRecordHoldsTheDefaultsAndZeroElsewhere) {
  const std::string b = bytes_of(default_node_config("007"));
  ASSERT_EQ(b.size(), 323u);
  // The fields follow each other without gaps: 45 + 16 = 61 is where the third starts. An empty
  // text stands for a field of zeros.
  struct Field {
    size_t offset, width;
    std::string text;
    // clang-format off
  } fields[] = {
      {0, 45, "YOUR BBS NAME"},      {45, 16, "Glean"},        {61, 26, "Roller"},
      {87, 45, ""},                  {132, 45, "C:\\WC30"},    {177, 45, "C:\\WC30\\DISP\\BULL99.BBS"},
      {222, 45, "C:\\WC30\\DISP\\HELLO9.BBS"}, {267, 2, ""}, {269, 2, ""},
      {271, 2, "Y"},                 {273, 2, "Y"},            {275, 6, "@78@"},
      {281, 6, "@09@"},              {287, 6, "@0F@"},         {293, 6, "@09@"},
      {299, 6, "@0B@"},              {305, 6, "@0C@"},         {311, 4, "007"},
      {315, 6, "V 1.0"},             {321, 2, "O"},
  };
  // clang-format on
  size_t covered = 0;
  for (const Field& f : fields) {
    SCOPED_TRACE(f.offset);
    std::string expected = f.text;
    // Padding to the full width checks the bytes behind the text too: "Y" in a two-byte field must
    // be followed by a zero.
    expected.resize(f.width, '\0');
    EXPECT_EQ(at(b, f.offset, f.width), expected);
    covered += f.width;
  }
  EXPECT_EQ(covered, 323u);
}

TEST(NodeConfigTest, Settings) {
  NodeConfig c{};
  for (const auto& [flag, on] :
       {std::pair{"Y", true}, {"y", true}, {"N", false}, {"", false}, {"n", false}}) {
    set_field(c.create_bulletin, flag);
    EXPECT_EQ(setting_on(c.create_bulletin), on) << flag;
  }
  // Unlike the Y setting, which takes either case, the mode is case-sensitive: "a" does not add
  // pages.
  for (const auto& [mode, adds] : {std::pair{"A", true}, {"a", false}, {"O", false}, {"", false}}) {
    set_field(c.add_overlay, mode);
    EXPECT_EQ(adds_pages(c), adds) << mode;
  }
}

struct NodeFileTest : ::testing::Test {
  TempDir dir;
  std::string record_of(std::string_view name) { return bytes_of(default_node_config(name)); }
};

TEST_F(NodeFileTest, ProcessorReadsWhatTheFileHolds) {
  const std::string full = record_of("001");
  struct Case {
    const char* name;
    std::string file;
    std::string expected;  // the record afterwards
    // clang-format off
  } cases[] = {
      {"whole record", full, full},
      {"longer file: only 323 bytes are read", full + "EXTRA BYTES", full},
      {"short file: the rest stays zero", full.substr(0, 100), full.substr(0, 100) + std::string(223, '\0')},
      {"empty file: every field empty", "", std::string(323, '\0')},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(dir / "GLEANSET.001", c.file);
    // The record starts as zeros, which is also what a short or empty file must leave past its
    // end: 100 bytes read, 223 zeros after them.
    NodeConfig config{};
    NodeFile file = read_node_config("001", config).file;
    EXPECT_TRUE(file.is_open());
    EXPECT_EQ(bytes_of(config), c.expected);
    EXPECT_EQ(file.close(), 0);
  }
}

TEST_F(NodeFileTest, ProcessorFindsTheFileWhateverItsCase) {
  write_bytes(dir / "gleanset.007", record_of("007"));
  NodeConfig config{};
  NodeFile file = read_node_config("007", config).file;
  // The path keeps the spelling found on disk, not the upper-case one.
  EXPECT_EQ(file.path(), "gleanset.007");
  EXPECT_EQ(field_text(config.node_id), "007");
}

TEST_F(NodeFileTest, ProcessorWithoutAFileGetsTheNameItLookedFor) {
  std::filesystem::create_directory(dir / "GLEANSET.002");  // a directory is no record
  // On Linux a directory can be opened for reading and fails at the read, so 002 tests more than a
  // missing file does.
  for (const char* node : {"001", "002"}) {
    SCOPED_TRACE(node);
    NodeConfig config{};
    const ReadNodeFile record = read_node_config(node, config);
    EXPECT_FALSE(record.ok());
    EXPECT_EQ(record.name, std::string("GLEANSET.") + node);
  }
}

TEST_F(NodeFileTest, EditorCreatesANewFileEmptyWithTheDefaults) {
  NodeConfig config{};
  OpenedNodeFile opened = open_node_config("007", config);
  EXPECT_EQ(opened.outcome, NodeOpen::created);
  EXPECT_TRUE(opened.file.is_open());
  EXPECT_EQ(bytes_of(config), record_of("007"));
  // Closed before the file is read back, so that bytes still buffered in the stream would show up
  // on disk.
  opened.file.close();
  EXPECT_EQ(file_bytes(dir / "GLEANSET.007"), "") << "left empty until a save";
}

TEST_F(NodeFileTest, EditorOpensAnEmptyFileWithEmptyFields) {
  write_bytes(dir / "GLEANSET.007", "");
  NodeConfig config{};
  OpenedNodeFile opened = open_node_config("007", config);
  // An existing file counts as opened even when empty, so no defaults are filled in.
  EXPECT_EQ(opened.outcome, NodeOpen::opened);
  EXPECT_EQ(bytes_of(config), std::string(323, '\0'));
}

TEST_F(NodeFileTest, EditorReportsWhenNeitherOpenWorks) {
  std::filesystem::create_directory(dir / "GLEANSET.007");
  NodeConfig config{};
  OpenedNodeFile opened = open_node_config("007", config);
  EXPECT_EQ(opened.outcome, NodeOpen::failed);
  EXPECT_FALSE(opened.file.is_open());
  // The error of opening a directory for writing.
  EXPECT_EQ(opened.error, EISDIR);
}

TEST_F(NodeFileTest, SaveStampsAndWritesInPlace) {
  // Another node's record with a longer tail and bytes written by other tools.
  NodeConfig original = default_node_config("003");
  // These two settings sit at offsets 267 and 269 and must come through the save unchanged.
  set_field(original.create_import, "Y");
  set_field(original.run_postcall, "E");
  write_bytes(dir / "GLEANSET.007", bytes_of(original) + "TAIL");
  NodeConfig config{};
  OpenedNodeFile opened = open_node_config("007", config);
  ASSERT_EQ(opened.outcome, NodeOpen::opened);
  set_field(config.bbs_name, "NEW NAME");
  const SaveResult result = save_node_config(opened.file, config, "007");
  EXPECT_TRUE(result.ok());
  // The whole record counts as one item, not 323.
  EXPECT_EQ(result.items_written, 1u);
  EXPECT_FALSE(opened.file.is_open()) << "the save closes the file";
  const std::string saved = file_bytes(dir / "GLEANSET.007");
  ASSERT_EQ(saved.size(), 327u) << "never truncated";
  EXPECT_EQ(saved.substr(323), "TAIL");
  // The explicit length keeps the zero byte; a string built from the literal alone would end
  // before it.
  EXPECT_EQ(at(saved, 0, 9), std::string("NEW NAME\0", 9));
  // The file held "003"; the save stamps the node it is given, and the version goes from "V 1.0"
  // to "V 5.0".
  EXPECT_EQ(at(saved, 311, 4), std::string("007\0", 4));
  EXPECT_EQ(at(saved, 315, 6), std::string("V 5.0\0", 6));
  EXPECT_EQ(at(saved, 267, 4), std::string("Y\0E\0", 4)) << "kept through the save";
}

TEST_F(NodeFileTest, SaveReportsEachStepThatFails) {
  NodeConfig config = default_node_config("001");
  {
    // Seek: a pipe cannot seek; nothing is written and the file stays open.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The stream now owns the write end, so just the read end is closed by hand.
    NodeFile file(fdopen(fds[1], "w"), "pipe");
    const SaveResult r = save_node_config(file, config, "001");
    EXPECT_EQ(r.step, SaveStep::seek);
    EXPECT_EQ(r.error, ESPIPE);
    EXPECT_TRUE(file.is_open());
    close(fds[0]);
  }
  {
    // The bytes are taken by the stream, but the disk is full.
    NodeFile file(fopen("/dev/full", "r+"), "/dev/full");
    ASSERT_TRUE(file.is_open());
    const SaveResult r = save_node_config(file, config, "001");
    // The 323 bytes fit in the stream's buffer, so the device refuses them at the flush, after the
    // write has seemed to succeed. Unlike a failed seek, this failure leaves the file closed.
    EXPECT_EQ(r.step, SaveStep::commit);
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_FALSE(file.is_open());
  }
  {
    // Without a file the save stops at its first step, as it does for the pipe.
    NodeFile none;
    EXPECT_EQ(save_node_config(none, config, "001").step, SaveStep::seek);
  }
}

}  // namespace
}  // namespace glean
