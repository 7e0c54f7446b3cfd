#pragma once
// Stored DOS paths on a Linux host.
//
// A path as the records store it ("C:\WC30\DISP\BULL99.BBS   ") becomes a host
// path this way:
//   - trailing blanks are dropped, of the whole path and of every component
//     (DOS ignores them; "C:\WC30   \ACTIVITY.001" is C:\WC30\ACTIVITY.001);
//   - a drive prefix "X:" stands for the directory in the environment variable
//     GLEAN_DRIVE_X (letter upper-cased); a drive without a variable is not
//     mapped and the path cannot be opened;
//   - without a drive, a path from the root ("\x" or "/x") is a host path from
//     the host's root, any other path is relative to the current directory;
//   - backslashes become '/';
//   - every existing component is found whatever its letter case (an exact
//     match first); the first component that does not exist, and everything
//     after it, keep the spelling as stored, so a new file is created with the
//     name as stored.
#include <functional>
#include <string>
#include <string_view>

namespace glean {

struct HostPath {
  std::string path;         // the host path; empty when the drive is not mapped
  char unmapped_drive = 0;  // the drive letter without a GLEAN_DRIVE_x variable
  bool ok() const { return unmapped_drive == 0; }
};

// Environment look-up (getenv by default; tests pass their own).
using EnvLookup = std::function<const char*(const char*)>;

HostPath resolve_dos_path(std::string_view stored);
HostPath resolve_dos_path(std::string_view stored, const EnvLookup& env);

// A drive letter with no separator after it ("C:WC30DISPBULL98.BBS", "C:"):
// on a command line the sign of a shell that took the backslashes of an
// unquoted DOS path. DOS read it relative to the drive's current directory,
// which a Linux host has none of.
bool is_drive_relative(std::string_view path);
// What to say of a drive-relative `path` on a command line: why it is refused
// and how to quote it. The quoted form is built from `path` where the
// directories under the drive's GLEAN_DRIVE_x show where its backslashes were
// ("C:WC30DISPBULL98.BBS" with C:\WC30\DISP there: 'C:\WC30\DISP\BULL98.BBS');
// otherwise it says to quote the path with its backslashes. `before` stands
// before the quoted path ("--out ", say).
std::string drive_relative_problem(std::string_view path, std::string_view before = {});
std::string drive_relative_problem(std::string_view path, std::string_view before,
                                   const EnvLookup& env);

// The name of a file in the current directory as it exists there, whatever its
// letter case (exact match first); `name` itself when there is none.
std::string find_in_current_dir(std::string_view name);

// The text for a failed open of `path` with errno `error`: the system's text,
// or, for an unmapped drive, which variable to set.
std::string open_error_text(const HostPath& path, int error);

// Opens a stored DOS path with open(2) flags; -1 with errno set on failure
// (ENOENT for an unmapped drive).
int open_dos_path(const HostPath& path, int flags, int mode = 0666);

}  // namespace glean
