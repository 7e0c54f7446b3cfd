#include "editor/arguments.h"

#include "common/record/node_records.h"

namespace glean {
namespace {

// As the node prompt takes a typed id: right-justified in three places, the
// blanks before it made zeros. Letters and digits only: the id is the file
// name's extension. "0" is no node (the prompt refuses it too).
std::string node_id_from(std::string_view arg) {
  return is_node_id(arg) ? padded_node(arg) : std::string();
}

EditorArguments usage_error(std::string text) {
  EditorArguments a;
  a.mode = EditorMode::usage_error;
  a.error = std::move(text);
  return a;
}

}  // namespace

const std::string_view kEditorUsage =
    "Usage: gleanset [NODE]\n"
    "Edits the node record GLEANSET.NODE in the current directory, full-screen.\n"
    "Without NODE it asks which node; with NODE (1 to 3 letters or digits, 7 is\n"
    "007) it opens that node's record at once, creating it when it is new.\n"
    "\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "\n"
    "Exit status: 0 saved or left; 1 no terminal, a window failed, or the node\n"
    "file can neither be opened nor created; 2 a wrong command line; 3 out of\n"
    "memory; 7 the save failed.\n";

EditorArguments parse_editor_arguments(const std::vector<std::string_view>& args) {
  EditorArguments a;
  for (std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      a.mode = EditorMode::help;
      return a;
    }
    if (arg == "--version") {
      a.mode = EditorMode::version;
      return a;
    }
  }
  if (args.empty()) return a;
  if (args.size() > 1) return usage_error("one node id at most");
  if (args[0].size() > 1 && args[0][0] == '-')
    return usage_error("unknown option " + std::string(args[0]));
  a.node_id = node_id_from(args[0]);
  if (a.node_id.empty())
    return usage_error("not a node id: " + std::string(args[0]) +
                       " (1 to 3 letters or digits, not 0)");
  return a;
}

}  // namespace glean
