/*
 * Finds changes of logs and records in two ways: from inotify events and by comparing fresh stat
 * results with the kept ones. follow() sets the watches and the kept states that later calls
 * compare with. read_events() drains the queue and maps each watch descriptor to its directory;
 * look() calls it first, then compares everything and retries watches that are not set. Both renew
 * the same kept log states, so a change to a log that an event named is not found a second time by
 * comparing.
 */
#include "top/watch/change_feed.h"

#include <dirent.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "common/record/node_records.h"

namespace glean {
namespace {

// Every way a log can change or be put in place or away; and the directory's
// own end (removed, moved), after which it is looked at instead.
constexpr uint32_t kDirEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR;

// The kernel's limits behind inotify's failures, named in the message as the fix.
struct InotifyLimit {
  int error;
  const char* setting;
};
constexpr InotifyLimit kInotifyLimits[] = {
    {EMFILE, "fs.inotify.max_user_instances"},  // of inotify_init1
    {ENOSPC, "fs.inotify.max_user_watches"},    // of inotify_add_watch
};

std::string why_not(int error) {
  std::string text = std::strerror(error);
  for (const InotifyLimit& limit : kInotifyLimits)
    if (limit.error == error) text += std::string("; the limit is ") + limit.setting;
  return text;
}

// One number for both parts: 2 s and 5 ns give 2000000005, so two writes within the same second
// can differ.
int64_t change_ns_of(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

ChangeFeed::ChangeFeed(Say say)
    : say_(std::move(say)), inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (!inotify_.is_open())
    say_("gleantop: inotify: " + why_not(errno) +
         ": looking at the logs and the records every poll interval instead");
}

void ChangeFeed::watch_dir(const std::string& dir) {
  // The entry is made even when no watch can be set, so that look() finds it and tries again. A
  // second log in the same directory finds wd set and returns.
  Dir& d = dirs_[dir];
  if (d.wd >= 0 || !inotify_.is_open()) return;
  d.wd = inotify_add_watch(inotify_.get(), dir.c_str(), kDirEvents);
  if (d.wd >= 0) {
    dir_of_wd_[d.wd] = dir;
    return;
  }
  if (!d.said_look)
    say_("gleantop: " + dir + ": cannot watch (" + why_not(errno) +
         "): looking at it every poll interval instead");
  d.said_look = true;
}

void ChangeFeed::follow(const std::vector<WatchTarget>& targets) {
  // Events still queued for these descriptors find no entry in dir_of_wd_ afterwards and are
  // skipped.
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
    // Carried over before watch_dir(), which reads it to decide whether to speak.
    if (before.count(log.dir)) dirs_[log.dir].said_look = before[log.dir].said_look;
    watch_dir(log.dir);
    // Measured after the watch is set, so a write in between still raises an event. The result is
    // unused: this is the state to compare with.
    restat(log);
    logs_.push_back(std::move(log));
  }
  watch_records();
  records_ = records_here();
}

void ChangeFeed::watch_records() {
  if (records_wd_ >= 0 || !inotify_.is_open()) return;
  // For a directory already watched inotify returns the same descriptor; try_emplace then keeps
  // the log directory's spelling, by which read_events() finds its logs.
  records_wd_ = inotify_add_watch(inotify_.get(), ".", kDirEvents);
  if (records_wd_ >= 0) {
    // After the logs' directories: one of them may be this one by another name.
    dir_of_wd_.try_emplace(records_wd_, 1, '.');
    return;
  }
  if (!said_records_look_)
    say_(std::string("gleantop: GLEANSET.nnn: cannot watch the working directory (") +
         why_not(errno) + "): looking at the records every poll interval instead");
  said_records_look_ = true;
}

std::vector<ChangeFeed::RecordState> ChangeFeed::records_here() {
  std::vector<RecordState> records;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
  if (!dir) return records;
  while (const dirent* entry = readdir(dir.get())) {
    struct stat st;
    if (node_of_record_name(entry->d_name).empty() || stat(entry->d_name, &st) != 0) continue;
    records.push_back(
        {entry->d_name, static_cast<uint64_t>(st.st_ino), st.st_size, change_ns_of(st)});
  }
  // readdir gives no fixed order, and look_at_records() compares the lists element by element.
  std::sort(records.begin(), records.end(),
            [](const RecordState& a, const RecordState& b) { return a.name < b.name; });
  return records;
}

bool ChangeFeed::look_at_records() {
  std::vector<RecordState> now = records_here();
  if (now == records_) return false;
  records_ = std::move(now);
  return true;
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
    now.change_ns = change_ns_of(st);
  } else {
    // Zeros for a missing file: while it stays away each look compares equal, so only its going
    // and its return are reported.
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
    // The descriptor does not block: once the queue is empty read fails and the loop ends.
    const ssize_t n = read(inotify_.get(), buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      // Events vary in length: e->len counts the name after the fixed part with its padding, and
      // is 0 when there is none.
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      // Tested before the lookup, since an overflow event has wd -1 and would be skipped there.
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
        // Lets watch_records() set it again at the next look.
        if (e->wd == records_wd_) records_wd_ = -1;
        dir_of_wd_.erase(dir);
        continue;
      }
      const char* name = e->len ? e->name : "";
      // No continue here: the working directory may hold logs too, and its events must reach the
      // loop below.
      if (e->wd == records_wd_) {
        records_evented_ = true;
        if (!node_of_record_name(name).empty()) changes.records = true;
      }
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
  if (look_at_records()) {
    changes.records = true;
    if (records_wd_ >= 0 && !records_evented_ && !said_records_look_) {
      say_(
          "gleantop: GLEANSET.nnn: inotify gave no event for a change: looking at the records "
          "every poll interval too");
      said_records_look_ = true;
    }
  }
  // Cleared only after the comparisons above have read them; the next look starts afresh.
  records_evented_ = false;
  for (auto& [name, d] : dirs_) {
    d.evented = false;
    // A directory that can be watched now (made since) is watched from now on.
    if (d.wd < 0) watch_dir(name);
  }
  watch_records();
  return changes;
}

// One directory without a watch is enough. A watch that gives no events still counts as set here.
bool ChangeFeed::looking() const {
  if (!inotify_.is_open() || records_wd_ < 0) return true;
  for (const auto& [name, d] : dirs_)
    if (d.wd < 0) return true;
  return false;
}

}  // namespace glean
