#pragma once
// gleanview's command line.
#include <optional>
#include <string>
#include <vector>

#include "view/export_format.h"

namespace glean {

enum class ViewMode { view, export_file, help, version };

struct ViewArguments {
  ViewMode mode = ViewMode::view;
  const ExportFormat* format = nullptr;  // the export (ViewMode::export_file)
  bool ice = false;                      // a background of 8-F is bright instead of blinking
  std::string directory;                 // the DIR of a format that writes files
  std::vector<std::string> files;
};

struct ParsedArguments {
  std::optional<ViewArguments> arguments;
  std::string error;  // why the command line is refused (arguments empty)
};

ParsedArguments parse_view_arguments(const std::vector<std::string>& args);

// The --help text.
std::string view_usage();

}  // namespace glean
