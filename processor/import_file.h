#pragma once
// The import file "gleanrol.out" in the current directory: one CR LF line of
// ten quoted fields per transfer, appended. Every write holds whole lines and
// the file is opened O_APPEND, so nodes appending at once never tear a line.
#include <string_view>

#include "common/dos_text.h"

namespace glean {

constexpr std::string_view kImportFileName = "gleanrol.out";

// Opens the import file (found whatever its letter case, created as
// "gleanrol.out" when missing) for appending; an end-of-file byte 0x1A at its
// end is removed first, so new lines follow the text directly. A writer that
// is not open, with `error` set, when the file cannot be opened.
DosLineWriter open_import_file(int& error);

}  // namespace glean
