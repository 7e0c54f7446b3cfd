// gleanset's command line: a node id as the prompt makes it, --help and
// --version, and what is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor/arguments.h"
#include "tests/editor/editor_test_support.h"

namespace glean {
namespace {

TEST(EditorArguments, NodeIdsAsThePromptMakesThemAndWhatIsRefused) {
  struct Case {
    std::vector<std::string_view> args;
    EditorMode mode;
    const char* node_id;  // edit: the id opened; usage_error: a part of the message
  };
  // clang-format off
  const Case cases[] = {
      {{}, EditorMode::edit, ""},
      {{"7"}, EditorMode::edit, "007"},
      {{"42"}, EditorMode::edit, "042"},
      {{"001"}, EditorMode::edit, "001"},
      {{"00"}, EditorMode::edit, "000"},
      {{"A"}, EditorMode::edit, "00A"},
      {{"--help"}, EditorMode::help, ""},
      {{"7", "-h"}, EditorMode::help, ""},
      {{"--version"}, EditorMode::version, ""},
      {{"0"}, EditorMode::usage_error, "not a node id: 0"},
      {{"1234"}, EditorMode::usage_error, "not a node id: 1234"},
      {{""}, EditorMode::usage_error, "not a node id"},
      {{"../"}, EditorMode::usage_error, "not a node id: ../"},
      {{"1 2"}, EditorMode::usage_error, "not a node id"},
      {{"-x"}, EditorMode::usage_error, "unknown option -x"},
      {{"1", "2"}, EditorMode::usage_error, "one node id at most"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : std::string(c.args.front()));
    const EditorArguments a = parse_editor_arguments(c.args);
    EXPECT_EQ(a.mode, c.mode);
    if (c.mode == EditorMode::usage_error)
      EXPECT_NE(a.error.find(c.node_id), std::string::npos) << a.error;
    else
      EXPECT_EQ(a.node_id, c.node_id);
  }
}

// The program itself, without a terminal (standard input and output files).
TEST(EditorArguments, HelpAndVersionNeedNoTerminalAndAWrongLineEndsWith2) {
  TempDir dir;
  const std::string program = std::string(GLEAN_BINARY_DIR) + "/bin/gleanset";
  struct Case {
    const char* args;
    int status;
    const char* out;  // the start of standard output ("": nothing at all)
    const char* err;  // the start of standard error ("": nothing at all)
  };
  const auto begins = [](const std::string& text, std::string_view start) {
    return start.empty() ? text.empty() : text.rfind(start, 0) == 0;
  };
  const Case cases[] = {
      {"--help", 0, "Usage: gleanset [NODE]\n", ""},
      {"--version", 0, "gleanset (Glean Roll) ", ""},
      {"7 8", 2, "", "gleanset: one node id at most\nTry 'gleanset --help'.\n"},
      {"'\033[2J'", 2, "", "gleanset: not a node id: ?[2J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string command =
        "TERM=dumb " + program + " " + c.args + " </dev/null >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_TRUE(begins(file_bytes("out.txt"), c.out)) << file_bytes("out.txt");
    EXPECT_TRUE(begins(file_bytes("err.txt"), c.err)) << file_bytes("err.txt");
  }
}

}  // namespace
}  // namespace glean
