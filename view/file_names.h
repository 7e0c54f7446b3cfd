#pragma once
// The display files and directories named on gleanview's command line: host
// paths or DOS paths as the node records store them (common/dos/dos_path.h).
#include <string>
#include <string_view>

#include "common/display/text_source.h"
#include "common/dos/dos_path.h"

namespace glean {

// The name a file is shown by (a page's title, the viewer's status row): its
// last path component, DOS or host.
std::string_view base_name(std::string_view path);

// Why `name` cannot stand on a command line, or empty: a drive letter with no
// backslash after it is a DOS path whose backslashes the shell took.
std::string command_line_path_problem(std::string_view name);

// The display file `name`, opened; `problem` says why it is not ("drive C: is
// not mapped (set GLEAN_DRIVE_C)", "No such file or directory").
struct NamedFile {
  TextSource source;
  std::string problem;
};
NamedFile open_named_file(const std::string& name);

}  // namespace glean
