#pragma once
// The files of one node's run that its report files must never be: the
// activity log, the import file and the node record (and for gleantop's
// bulletins every board file it knows). A report path is compared with them
// after the DOS-edge lookup by device and inode where the file exists, and
// where it does not by the directory that exists and the letter-case-free
// rest of the path, so no spelling, letter case, link or drive mapping lets a
// report overwrite one.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/record/node_config.h"

namespace glean {

// The import file, in the current directory.
constexpr std::string_view kImportFileName = "gleanrol.out";

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};
// The identity of an existing file; nothing when there is none.
std::optional<FileId> file_id(const std::string& host_path);
std::optional<FileId> file_id(int fd);

// A file as it is compared: by its identity where it exists, and by its
// path: the identity of the deepest existing directory on the way to it and
// the rest of the path below that, upper-cased. Two keys name the same file
// when both files exist and are one, or when one of them does not exist and
// their paths agree (a letter case of its own cannot make it another file).
struct FileKey {
  std::optional<FileId> id;
  FileId dir;
  std::string rest;
  bool same_file(const FileKey& other) const;
};
// Nothing only when not even the working directory can be looked at.
std::optional<FileKey> file_key(const std::string& host_path);

enum class RunFileRole {
  activity_log,
  import_file,
  node_record,
  store,
  bulletin,
  hello_file,
};
struct RunFile {
  RunFileRole role;
  std::string name;  // as it is named to the sysop
  FileKey key;
};
// "the activity log", "the import file", "the node record", "the store",
// "a node's bulletin", "a node's hello file".
std::string_view role_text(RunFileRole role);

// Adds `host_path` to `files` as a file of `role` (when it can be looked at).
void add_run_file(std::vector<RunFile>& files, RunFileRole role, const std::string& host_path);

// The stored path of the node's activity log: the configured directory,
// "\ACTIVITY.", the node id.
std::string activity_log_dos_path(const NodeConfig& config, std::string_view node_id);

// The node's run files that exist now: the activity log and the import file
// looked up as the processor opens them, the record by its open descriptor.
std::vector<RunFile> node_run_files(const NodeConfig& config, std::string_view node_id,
                                    int record_fd, std::string record_name);

// The run file that the stored report path names, or nullptr.
const RunFile* run_file_named(std::string_view stored, const std::vector<RunFile>& files);
// The same for a host path.
const RunFile* run_file_at(const std::string& host_path, const std::vector<RunFile>& files);

}  // namespace glean
