#pragma once
// The files of one node's run that its report files must never be: the
// activity log, the import file and the node record. A report path is
// compared with them by device and inode after the DOS-edge lookup, so no
// spelling, letter case, link or drive mapping lets a report overwrite one.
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

enum class RunFileRole { activity_log, import_file, node_record };
struct RunFile {
  RunFileRole role;
  std::string name;  // as it is named to the sysop
  FileId id;
};
// "the activity log", "the import file", "the node record".
std::string_view role_text(RunFileRole role);

// The stored path of the node's activity log: the configured directory,
// "\ACTIVITY.", the node id.
std::string activity_log_dos_path(const NodeConfig& config, std::string_view node_id);

// The node's run files that exist now: the activity log and the import file
// looked up as the processor opens them, the record by its open descriptor.
std::vector<RunFile> node_run_files(const NodeConfig& config, std::string_view node_id,
                                    int record_fd, std::string record_name);

// The run file that the stored report path names, or nullptr (also when the
// path names no existing file).
const RunFile* run_file_named(std::string_view stored, const std::vector<RunFile>& files);

}  // namespace glean
