#pragma once
// How the watch learns that a log changed: inotify on the directory of each
// log (so a log that is created, replaced by a rename or moved aside is seen,
// not only one written in place) and on the working directory for the node
// records; and a look at every log's identity, size and change time, and at
// the records of the working directory, every poll interval, for when inotify
// cannot be used at all (no instance left, a kernel without it), for a
// directory it cannot watch (not there, no watches left) and for one that
// turns out to give no events (a network file system). Each such fallback is
// said once.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/dos/unique_fd.h"
#include "top/watch/watch_targets.h"

namespace glean {

struct Changes {
  std::set<std::string> nodes;  // whose log changed
  bool records = false;         // a GLEANSET.nnn was written, replaced or removed
};

class ChangeFeed {
 public:
  using Say = std::function<void(const std::string& line)>;
  explicit ChangeFeed(Say say);

  // Follows these targets' logs (and the records), instead of those before.
  void follow(const std::vector<WatchTarget>& targets);
  // The inotify descriptor to wait on; -1 when inotify cannot be used.
  int fd() const { return inotify_.get(); }
  // The events that have arrived (never waits).
  Changes read_events();
  // The look at every log and at the records: the nodes whose log is not as
  // at the last look (or event), and whether the records are not. A change no
  // event told of is said once for its directory.
  Changes look();
  // Whether some log is followed by looking only.
  bool looking() const;

 private:
  struct LogState {
    std::string node, dir, name;
    bool seen = false;  // stat worked
    uint64_t device = 0, inode = 0;
    int64_t size = 0, change_ns = 0;
  };
  struct Dir {
    int wd = -1;           // -1: looked at only
    bool evented = false;  // an event since the last look
    bool said_look = false;
  };
  // A record's name, identity, size and change time.
  struct RecordState {
    std::string name;
    uint64_t inode = 0;
    int64_t size = 0, change_ns = 0;
    bool operator==(const RecordState&) const = default;
  };
  void watch_dir(const std::string& dir);
  void watch_records();
  bool restat(LogState& log);  // true when it differs from before
  bool look_at_records();      // true when they differ from before
  static std::vector<RecordState> records_here();

  Say say_;
  UniqueFd inotify_;
  std::vector<LogState> logs_;
  std::map<std::string, Dir> dirs_;
  std::map<int, std::string> dir_of_wd_;
  std::vector<RecordState> records_;
  int records_wd_ = -1;
  bool records_evented_ = false;  // an event for the records since the last look
  bool said_records_look_ = false;
};

}  // namespace glean
