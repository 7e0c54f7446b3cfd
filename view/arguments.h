#pragma once
// gleanview's command line.
#include <optional>
#include <string>
#include <vector>

namespace glean {

enum class ViewMode { view, ansi, utf8, html, png, help, version };

struct ViewArguments {
  ViewMode mode = ViewMode::view;
  bool ice = false;       // a background of 8-F is bright instead of blinking
  std::string directory;  // --png DIR
  std::vector<std::string> files;
};

struct ParsedArguments {
  std::optional<ViewArguments> arguments;
  std::string error;  // why the command line is refused (arguments empty)
};

ParsedArguments parse_view_arguments(const std::vector<std::string>& args);

// The --help text.
extern const char* const kViewUsage;

}  // namespace glean
