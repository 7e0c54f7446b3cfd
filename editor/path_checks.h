#pragma once
// File-system tests of the form's path fields, on stored DOS paths (trailing
// blanks, drive letters, backslashes and letter case go through the DOS edge).
#include <string>
#include <string_view>

namespace glean {

// A file or directory of that name exists (no access right is tested).
bool path_exists(std::string_view stored);

// The file can be opened for reading and writing, or created. A file this test
// creates is removed again; an existing file is never removed. A directory
// fails, as it cannot be opened as a file.
bool test_file_name(std::string_view stored);

// What Linux made of a stored path that a check refused, for a box of its own
// after the check's message: for a drive that is not mapped, the variable to
// set ("drive D: is not mapped (set GLEAN_DRIVE_D)"); with `missing` also a
// mapped path that does not exist, the Linux path tried and why it failed.
// Empty when there is nothing to add. At most `width` characters (a long path
// keeps its end).
std::string host_path_problem(std::string_view stored, bool missing, size_t width);

}  // namespace glean
