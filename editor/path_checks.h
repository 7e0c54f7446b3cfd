#pragma once
// File-system tests of the form's path fields, on stored DOS paths (trailing
// blanks, drive letters, backslashes and letter case go through the DOS edge).
#include <string_view>

namespace glean {

// A file or directory of that name exists (no access right is tested).
bool path_exists(std::string_view stored);

// The file can be opened for reading and writing, or created. A file this test
// creates is removed again; an existing file is never removed. A directory
// fails, as it cannot be opened as a file.
bool test_file_name(std::string_view stored);

}  // namespace glean
