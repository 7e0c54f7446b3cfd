#pragma once
// gleanset's command line: nothing (the node prompt), a node id (that node at
// once), --help or --version.
#include <string>
#include <string_view>
#include <vector>

namespace glean {

enum class EditorMode { edit, help, version, usage_error };

struct EditorArguments {
  EditorMode mode = EditorMode::edit;
  // The node id as the prompt makes it (7 becomes 007); empty: ask for it.
  std::string node_id;
  std::string error;  // usage_error: what is wrong, for "gleanset: ..."
};

EditorArguments parse_editor_arguments(const std::vector<std::string_view>& args);

extern const std::string_view kEditorUsage;

}  // namespace glean
