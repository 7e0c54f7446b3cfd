#include "common/record/run_files.h"

#include <sys/stat.h>

#include "common/dos/dos_path.h"
#include "common/dos/fixed_text.h"

namespace glean {
namespace {

std::optional<FileId> id_of(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }

}  // namespace

std::optional<FileId> file_id(const std::string& host_path) {
  struct stat st;
  if (host_path.empty() || stat(host_path.c_str(), &st) != 0) return std::nullopt;
  return id_of(st);
}

std::optional<FileId> file_id(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return std::nullopt;
  return id_of(st);
}

std::string_view role_text(RunFileRole role) {
  switch (role) {
    case RunFileRole::activity_log: return "the activity log";
    case RunFileRole::import_file: return "the import file";
    case RunFileRole::node_record: return "the node record";
  }
  return {};
}

std::string activity_log_dos_path(const NodeConfig& config, std::string_view node_id) {
  return std::string(field_text(config.activity_log_path)) + "\\ACTIVITY." + std::string(node_id);
}

std::vector<RunFile> node_run_files(const NodeConfig& config, std::string_view node_id,
                                    int record_fd, std::string record_name) {
  std::vector<RunFile> files;
  const HostPath log = resolve_dos_path(activity_log_dos_path(config, node_id));
  if (const auto id = log.ok() ? file_id(log.path) : std::nullopt)
    files.push_back({RunFileRole::activity_log, log.path, *id});
  const std::string import = find_in_current_dir(kImportFileName);
  if (const auto id = file_id(import)) files.push_back({RunFileRole::import_file, import, *id});
  if (const auto id = file_id(record_fd))
    files.push_back({RunFileRole::node_record, std::move(record_name), *id});
  return files;
}

const RunFile* run_file_named(std::string_view stored, const std::vector<RunFile>& files) {
  const HostPath path = resolve_dos_path(stored);
  const auto id = path.ok() ? file_id(path.path) : std::nullopt;
  if (!id) return nullptr;
  for (const RunFile& f : files)
    if (f.id == *id) return &f;
  return nullptr;
}

}  // namespace glean
