#pragma once
// The import file "gleanrol.out" in the current directory: one CR LF line of
// ten quoted fields per transfer, appended. Every write holds whole lines and
// the file is opened O_APPEND, so nodes appending at once never tear a line.
#include <cstdint>
#include <string_view>

#include "common/dos/dos_text.h"
#include "common/record/run_files.h"

namespace glean {

// How long the opening waits for another process's lock on the file, and
// what ends the wait early (a signal for the program to end); the writer
// keeps the stop test for its writes.
struct ImportWait {
  int64_t lock_ms = 10'000;
  bool (*stop)() = nullptr;
};

enum class ImportOpen {
  opened,
  failed,   // could not be opened: `error` holds the errno
  locked,   // another process held its lock for the whole wait
  stopped,  // the stop test ended the wait for the lock
};

struct OpenedImport {
  DosLineWriter writer;  // open only when `opened`
  ImportOpen outcome = ImportOpen::failed;
  int error = 0;
};

// Opens the import file (found whatever its letter case, created as
// "gleanrol.out" when missing) for appending; an end-of-file byte 0x1A at its
// end is removed first, under the file's lock, so new lines follow the text
// directly.
OpenedImport open_import_file(const ImportWait& wait);

}  // namespace glean
