/*
 * Gathers the files a node's run uses and tells whether a given path is one of them. Each path is
 * turned into a key that holds the file's identity, if it exists, and its place below the nearest
 * existing ancestor. A lookup builds the same kind of key for the asked path and compares it with
 * the list in order, so the list must be filled first.
 */
#include "common/record/run_files.h"

#include <sys/stat.h>

#include "common/dos/dos_path.h"
#include "common/dos/fixed_text.h"

namespace glean {
namespace {

std::optional<FileId> id_of(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }

std::string upper_case(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

}  // namespace

std::optional<FileId> file_id(const std::string& host_path) {
  struct stat st;
  // stat follows symbolic links, so a link yields the identity of its target.
  if (host_path.empty() || stat(host_path.c_str(), &st) != 0) return std::nullopt;
  return id_of(st);
}

std::optional<FileId> file_id(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return std::nullopt;
  return id_of(st);
}

bool FileKey::same_file(const FileKey& other) const {
  // Identity alone decides when both files exist, so hard links match under different names; the
  // paths count only when at least one identity is missing.
  if (id && other.id) return *id == *other.id;
  return dir == other.dir && rest == other.rest;
}

std::optional<FileKey> file_key(const std::string& host_path) {
  std::string path = host_path.empty() ? "." : host_path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  FileKey key;
  // Taken before the loop, which shortens path.
  key.id = file_id(path);
  // Up the path until a directory of it exists ("." and "/" always do).
  std::string rest;
  for (;;) {
    const size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // Ends the climb when no named component is left, so "/", "." and paths ending in ".." get no
    // key.
    if (last.empty() || last == "." || last == "..") return std::nullopt;
    rest = rest.empty() ? last : last + "/" + rest;
    path = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (const auto dir = file_id(path)) {
      key.dir = *dir;
      // With only logs existing, "logs/New/a.txt" gives the identity of logs and the rest
      // "NEW/A.TXT".
      key.rest = upper_case(rest);
      return key;
    }
  }
}

std::string_view role_text(RunFileRole role) {
  switch (role) {
    case RunFileRole::activity_log: return "the activity log";
    case RunFileRole::import_file: return "the import file";
    case RunFileRole::node_record: return "the node record";
    case RunFileRole::store: return "the store";
    case RunFileRole::bulletin: return "a node's bulletin";
    case RunFileRole::hello_file: return "a node's hello file";
  }
  return {};
}

void add_run_file(std::vector<RunFile>& files, RunFileRole role, const std::string& host_path) {
  if (const auto key = file_key(host_path)) files.push_back({role, host_path, *key});
}

std::string activity_log_dos_path(const NodeConfig& config, std::string_view node_id) {
  return std::string(field_text(config.activity_log_path)) + "\\ACTIVITY." + std::string(node_id);
}

std::vector<RunFile> node_run_files(const NodeConfig& config, std::string_view node_id,
                                    int record_fd, std::string record_name) {
  std::vector<RunFile> files;
  const HostPath log = resolve_dos_path(activity_log_dos_path(config, node_id));
  const auto existing = [&files](RunFileRole role, const std::string& path) {
    // Files that do not exist yet are left out here, whereas add_run_file also takes those.
    if (const auto key = file_key(path); key && key->id) files.push_back({role, path, *key});
  };
  if (log.ok()) existing(RunFileRole::activity_log, log.path);
  existing(RunFileRole::import_file, find_in_current_dir(kImportFileName));
  if (const auto id = file_id(record_fd)) {
    // The record by its open descriptor: its identity is all that counts.
    FileKey key;
    key.id = *id;
    key.dir = *id;  // with no rest: no path of a missing file matches it
    files.push_back({RunFileRole::node_record, std::move(record_name), key});
  }
  return files;
}

const RunFile* run_file_named(std::string_view stored, const std::vector<RunFile>& files) {
  const HostPath path = resolve_dos_path(stored);
  // A path that does not resolve gives the same nullptr as one that matches nothing.
  return path.ok() ? run_file_at(path.path, files) : nullptr;
}

const RunFile* run_file_at(const std::string& host_path, const std::vector<RunFile>& files) {
  const auto key = file_key(host_path);
  if (!key) return nullptr;
  for (const RunFile& f : files)
    if (f.key.same_file(*key)) return &f;
  return nullptr;
}

}  // namespace glean
