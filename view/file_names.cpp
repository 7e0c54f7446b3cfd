/*
 * Handles file names in both DOS and host form: shortens them for display, refuses drive-relative
 * ones and opens the file they lead to.
 */
#include "view/file_names.h"

#include <cstring>

namespace glean {

std::string_view base_name(std::string_view path) {
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  while (path.size() > 1 && separator(path.back())) path.remove_suffix(1);
  // "C:\WC30\DISP\BULL99.BBS" gives "BULL99.BBS" and "/tmp/x/" gives "x"; a path of separators
  // only is cut to one and returned as that.
  size_t start = path.size();
  while (start > 0 && !separator(path[start - 1])) --start;
  return start == 0 || path.size() == 1 ? path : path.substr(start);
}

std::string command_line_path_problem(std::string_view name) {
  if (!is_drive_relative(name)) return {};
  return std::string(name) + ": " + drive_relative_problem(name);
}

NamedFile open_named_file(const std::string& name) {
  const HostPath path = resolve_dos_path(name);
  if (!path.ok()) return {TextSource::open_file(""), open_error_text(path, 0)};
  TextSource source = TextSource::open_file(path.path);
  // A failed open comes back as text in `problem`, so callers test that before they read from the
  // source.
  std::string problem = source.error() ? std::strerror(source.error()) : std::string();
  return {std::move(source), std::move(problem)};
}

}  // namespace glean
