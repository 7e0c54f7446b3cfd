/*
 * Checks that the store file exists, then opens it and has open_store prepare it.
 */
#include "top/store_file.h"

#include <unistd.h>

#include <cerrno>

#include "common/process/signals.h"
#include "top/schema.h"

namespace glean {

std::unique_ptr<Database> open_existing_store() {
  if (access(kStoreName, F_OK) != 0) {
    const int error = errno;
    const char* fix = error == ENOENT ? "no store here yet: run gleantop import first" : "";
    throw StoreError({std::string(kStoreName), {}, error, fix});
  }
  auto db = std::make_unique<Database>(kStoreName, /*create=*/false, kBusyTimeoutMs);
  // Set before open_store, so that a signal can stop the work there too.
  db->stop_when(signal_pending);
  open_store(*db);
  return db;
}

}  // namespace glean
