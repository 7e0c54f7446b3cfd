/*
 * Finds the activity log of each node by reading the node's record and resolving the DOS path it
 * gives to a host path. Failures are returned as text in the target, not thrown, so one bad node
 * does not stop the others.
 */
#include "top/watch/watch_targets.h"

#include <cerrno>

#include "common/dos/dos_path.h"
#include "common/record/node_config.h"
#include "common/record/node_records.h"
#include "common/record/run_files.h"
#include "top/importer.h"
#include "top/sysop_names.h"

namespace glean {

std::vector<WatchTarget> watch_targets(const Config& config) {
  std::vector<WatchTarget> targets;
  for (const std::string& node : config.all_nodes ? node_records_here() : config.nodes) {
    WatchTarget t;
    t.node = node;
    NodeConfig record{};
    if (const Status read = read_node_record(node, record); !read) {
      t.problem = read.failure().message();
    } else {
      const HostPath path = resolve_dos_path(activity_log_dos_path(record, node));
      if (path.ok())
        t.log_path = path.path;
      else
        t.problem = "node " + node + ": activity log: " + open_error_text(path, ENOENT);
    }
    // Added with or without a problem, so the result has one entry per node, in the order of the
    // list.
    targets.push_back(std::move(t));
  }
  return targets;
}

std::string directory_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // A slash at index 0 is the root and has to stay: "/a.log" gives "/", while "/d/a.log" gives
  // "/d".
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string base_name_of(std::string_view path) {
  // A path that ends in a slash gives an empty name.
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace glean
