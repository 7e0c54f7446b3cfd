#include "top/own_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "common/dos/dos_path.h"
#include "common/dos/fixed_text.h"
#include "common/dos/unique_fd.h"
#include "common/record/node_records.h"
#include "top/log_fingerprint.h"
#include "top/schema.h"

namespace glean {
namespace {

constexpr const char* kStoreFiles[] = {"", "-wal", "-shm", "-journal"};

// A file that `node`'s record names, told with its node.
void add_dos_path(std::vector<RunFile>& files, RunFileRole role, std::string_view stored,
                  const std::string& node) {
  if (strip_trailing_blanks(stored).empty()) return;
  const HostPath path = resolve_dos_path(stored);
  if (!path.ok()) return;
  const size_t before = files.size();
  add_run_file(files, role, path.path);
  if (files.size() > before) files.back().name += " (node " + node + ")";
}

// What each record here names: the record itself, the node's log, its
// bulletin and hello file (whether they are switched on or not: the sysop
// may switch them on tomorrow).
void add_records(std::vector<RunFile>& files) {
  for (const std::string& node : node_records_here()) {
    NodeConfig config{};
    ReadNodeFile record = read_node_config(node, config);
    add_run_file(files, RunFileRole::node_record, find_in_current_dir(record.name));
    if (!record.ok()) continue;
    add_dos_path(files, RunFileRole::activity_log, activity_log_dos_path(config, node), node);
    add_dos_path(files, RunFileRole::bulletin, field_text(config.bulletin_path), node);
    add_dos_path(files, RunFileRole::hello_file, field_text(config.hello_path), node);
  }
}

// `target` when it is a log the store has read, under a name the store does
// not know (moved aside after the night's run, say): the same file, and
// still beginning as that log did, so that a file that only took the number
// of a deleted log is not taken for it.
void add_moved_log(std::vector<RunFile>& files, Database& db, const std::string& target) {
  struct stat st;
  if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  Statement logs(
      db, "SELECT path, node, head_size, head_hash FROM logs WHERE device = ?1 AND inode = ?2");
  logs.bind(1, static_cast<int64_t>(st.st_dev)).bind(2, static_cast<int64_t>(st.st_ino));
  while (logs.step()) {
    const UniqueFd fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.is_open()) return;
    const auto head = hash_file_range(fd.get(), 0, static_cast<uint64_t>(logs.integer(2)));
    if (!head || *head != static_cast<uint64_t>(logs.integer(3))) continue;
    const size_t before = files.size();
    add_run_file(files, RunFileRole::activity_log, target);
    if (files.size() > before)
      files.back().name = std::string(logs.text(0)) + " (node " + std::string(logs.text(1)) + ")";
    return;
  }
}

}  // namespace

std::vector<RunFile> board_files(Database& db, const std::string& target) {
  std::vector<RunFile> files;
  for (const char* suffix : kStoreFiles)
    add_run_file(files, RunFileRole::store, std::string(kStoreName) + suffix);
  add_run_file(files, RunFileRole::import_file, find_in_current_dir(kImportFileName));
  add_records(files);
  Statement logs(db, "SELECT DISTINCT path FROM logs");
  while (logs.step()) add_run_file(files, RunFileRole::activity_log, std::string(logs.text(0)));
  add_moved_log(files, db, target);
  return files;
}

}  // namespace glean
