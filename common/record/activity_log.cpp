#include "common/record/activity_log.h"

#include <fcntl.h>

#include <cerrno>

#include "common/dos/fixed_text.h"
#include "common/record/run_files.h"

namespace glean {
namespace {

std::string_view kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// The name of a log whose drive is not mapped: the stored path as the sysop
// typed it, without its trailing blanks.
std::string stored_name(const NodeConfig& config, std::string_view node_id) {
  return std::string(strip_trailing_blanks(field_text(config.activity_log_path))) + "\\ACTIVITY." +
         std::string(node_id);
}

}  // namespace

std::string OpenedLog::problem() const {
  if (not_regular) return "not a regular file: " + std::string(kind_of(st.st_mode));
  return open_error_text(path, error);
}

OpenedLog open_activity_log(const NodeConfig& config, std::string_view node_id, LogFiles files) {
  OpenedLog log;
  log.path = resolve_dos_path(activity_log_dos_path(config, node_id));
  log.name = log.path.ok() ? log.path.path : stored_name(config, node_id);
  // Not waiting for a FIFO's writer, nor taking a terminal for the controlling one.
  const int nonblocking = files == LogFiles::regular ? O_NONBLOCK | O_NOCTTY : 0;
  log.fd = UniqueFd(open_dos_path(log.path, O_RDONLY | nonblocking));
  if (!log.fd.is_open()) {
    log.error = errno;
    return log;
  }
  if (fstat(log.fd.get(), &log.st) != 0) {
    log.error = errno;
  } else if (S_ISDIR(log.st.st_mode)) {
    log.error = EISDIR;
  } else if (files == LogFiles::regular && !S_ISREG(log.st.st_mode)) {
    log.not_regular = true;
  } else if (nonblocking && fcntl(log.fd.get(), F_SETFL, 0) != 0) {
    log.error = errno;
  } else {
    return log;
  }
  log.fd.close();
  return log;
}

}  // namespace glean
