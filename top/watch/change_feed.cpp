#include "top/watch/change_feed.h"

#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace glean {
namespace {

// Every way a log can change or be put in place or away; and the directory's
// own end (removed, moved), after which it is looked at instead.
constexpr uint32_t kDirEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR;

bool is_record_name(const char* name) {
  return strncasecmp(name, "GLEANSET.", 9) == 0 && std::strlen(name) > 9 &&
         strcasecmp(name + 9, "HLP") != 0;
}

}  // namespace

ChangeFeed::ChangeFeed(Say say)
    : say_(std::move(say)), inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (!inotify_.is_open()) {
    say_(std::string("gleantop: inotify: ") + std::strerror(errno) +
         ": looking at the logs every poll interval instead");
    said_no_inotify_ = true;
  }
}

void ChangeFeed::watch_dir(const std::string& dir) {
  Dir& d = dirs_[dir];
  if (d.wd >= 0 || !inotify_.is_open()) return;
  d.wd = inotify_add_watch(inotify_.get(), dir.c_str(), kDirEvents);
  if (d.wd >= 0) {
    dir_of_wd_[d.wd] = dir;
    return;
  }
  if (!d.said_look)
    say_("gleantop: " + dir + ": cannot watch (" + std::strerror(errno) +
         "): looking at it every poll interval instead");
  d.said_look = true;
}

void ChangeFeed::follow(const std::vector<WatchTarget>& targets) {
  for (const auto& [wd, dir] : dir_of_wd_) inotify_rm_watch(inotify_.get(), wd);
  // What was said stays said: a directory that cannot be watched is told once.
  std::map<std::string, Dir> before = std::move(dirs_);
  dirs_.clear();
  dir_of_wd_.clear();
  logs_.clear();
  records_wd_ = -1;
  for (const WatchTarget& t : targets) {
    if (t.log_path.empty()) continue;
    LogState log{t.node, directory_of(t.log_path), base_name_of(t.log_path)};
    if (before.count(log.dir)) dirs_[log.dir].said_look = before[log.dir].said_look;
    watch_dir(log.dir);
    restat(log);
    logs_.push_back(std::move(log));
  }
  if (inotify_.is_open()) {
    records_wd_ = inotify_add_watch(inotify_.get(), ".", kDirEvents);
    if (records_wd_ >= 0) dir_of_wd_.try_emplace(records_wd_, 1, '.');
  }
}

bool ChangeFeed::restat(LogState& log) {
  struct stat st;
  const std::string path = log.dir + "/" + log.name;
  const bool seen = stat(path.c_str(), &st) == 0;
  LogState now = log;
  now.seen = seen;
  if (seen) {
    now.device = st.st_dev;
    now.inode = st.st_ino;
    now.size = st.st_size;
    now.change_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  } else {
    now.device = now.inode = 0;
    now.size = now.change_ns = 0;
  }
  const bool differs = now.seen != log.seen || now.device != log.device || now.inode != log.inode ||
                       now.size != log.size || now.change_ns != log.change_ns;
  log = now;
  return differs;
}

Changes ChangeFeed::read_events() {
  Changes changes;
  if (!inotify_.is_open()) return changes;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = read(inotify_.get(), buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {
        // Events were lost: every log may have changed.
        for (const LogState& log : logs_) changes.nodes.insert(log.node);
        changes.records = true;
        continue;
      }
      const auto dir = dir_of_wd_.find(e->wd);
      if (dir == dir_of_wd_.end()) continue;
      if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        // The directory itself went: its logs are looked at until the records
        // or the configuration are read again.
        for (const LogState& log : logs_)
          if (log.dir == dir->second) changes.nodes.insert(log.node);
        if (dirs_.count(dir->second)) dirs_[dir->second].wd = -1;
        dir_of_wd_.erase(dir);
        continue;
      }
      const char* name = e->len ? e->name : "";
      if (e->wd == records_wd_ && is_record_name(name)) changes.records = true;
      if (dirs_.count(dir->second)) dirs_[dir->second].evented = true;
      for (LogState& log : logs_)
        if (log.dir == dir->second && strcasecmp(log.name.c_str(), name) == 0) {
          changes.nodes.insert(log.node);
          restat(log);
        }
    }
  }
  return changes;
}

Changes ChangeFeed::look() {
  // Events first, so a change they tell of is not taken for one they missed.
  Changes changes = read_events();
  for (LogState& log : logs_) {
    if (!restat(log)) continue;
    changes.nodes.insert(log.node);
    Dir& d = dirs_[log.dir];
    if (d.wd >= 0 && !d.evented && !d.said_look) {
      say_("gleantop: " + log.dir +
           ": inotify gave no event for a change: looking at it every poll interval too");
      d.said_look = true;
    }
  }
  for (auto& [name, d] : dirs_) {
    d.evented = false;
    // A directory that can be watched now (made since) is watched from now on.
    if (d.wd < 0) watch_dir(name);
  }
  return changes;
}

bool ChangeFeed::looking() const {
  if (!inotify_.is_open()) return !logs_.empty();
  for (const auto& [name, d] : dirs_)
    if (d.wd < 0) return true;
  return false;
}

}  // namespace glean
