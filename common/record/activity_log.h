#pragma once
// Opening a node's activity log, as every program that reads one does: the
// path from the node record (its directory, "\ACTIVITY.", the node id)
// through the DOS edge, the name it is told by, and what kind of file it is.
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "common/dos/dos_path.h"
#include "common/dos/unique_fd.h"
#include "common/record/node_config.h"

namespace glean {

enum class LogFiles {
  // Any file that can be read but a directory. A FIFO is waited for until a
  // writer opens it (a signal ends the wait: `error` is then EINTR).
  readable,
  // Regular files only: a FIFO, a device or a socket is refused without
  // waiting for anything (opened non-blocking, then looked at).
  regular,
};

struct OpenedLog {
  UniqueFd fd;               // open, read only, when the log could be opened
  HostPath path;             // where it was looked for
  std::string name;          // as it is named to the sysop: the host path, else the stored path
  struct stat st {};         // of the open file
  int error = 0;             // errno of the failure; 0 with `not_regular` or when open
  bool not_regular = false;  // refused under LogFiles::regular: st tells what it is
  bool ok() const { return fd.is_open(); }
  // Why it is not open: the system's text, the unmapped drive, or what kind
  // of file it is ("not a regular file: a FIFO").
  std::string problem() const;
};

OpenedLog open_activity_log(const NodeConfig& config, std::string_view node_id, LogFiles files);

}  // namespace glean
