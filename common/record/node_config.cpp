/*
 * Loads and saves the node record by copying the struct's bytes, so its memory layout is the file
 * format. Both open functions look the name up in the current directory, read into the caller's
 * NodeConfig and hand the stream to a NodeFile. The editing side then passes that NodeFile and
 * config to save_node_config. Once a write has been tried the file is closed, so another save
 * needs a new open; after a failed seek it is still open.
 */
#include "common/record/node_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "common/dos/dos_path.h"
#include "common/dos/fixed_text.h"

namespace glean {
namespace {

// Where each field lies in the stored record.
#define GLEAN_AT(name, offset, width) \
  static_assert(offsetof(NodeConfig, name) == (offset) && sizeof(NodeConfig::name) == (width))
// A field moved or resized here would shift the ones after it in files already stored, so the
// build stops instead. The last field ends at 321 + 2 = 323, the record size.
GLEAN_AT(bbs_name, 0, 45);
GLEAN_AT(sysop_first_name, 45, 16);
GLEAN_AT(sysop_last_name, 61, 26);
GLEAN_AT(reserved, 87, 45);
GLEAN_AT(activity_log_path, 132, 45);
GLEAN_AT(bulletin_path, 177, 45);
GLEAN_AT(hello_path, 222, 45);
GLEAN_AT(create_import, 267, 2);
GLEAN_AT(run_postcall, 269, 2);
GLEAN_AT(create_bulletin, 271, 2);
GLEAN_AT(create_hello, 273, 2);
GLEAN_AT(header_code, 275, 6);
GLEAN_AT(heading_code, 281, 6);
GLEAN_AT(detail_code_1, 287, 6);
GLEAN_AT(detail_code_2, 293, 6);
GLEAN_AT(detail_code_3, 299, 6);
GLEAN_AT(sysop_code, 305, 6);
GLEAN_AT(node_id, 311, 4);
GLEAN_AT(version, 315, 6);
GLEAN_AT(add_overlay, 321, 2);
#undef GLEAN_AT

// Defaults of a new record, by field.
struct Default {
  size_t offset, width;
  std::string_view value;
};

#define GLEAN_DEFAULT(name, text) \
  { offsetof(NodeConfig, name), sizeof(NodeConfig::name), text }
// Fields not listed stay zero, so create_import and run_postcall start switched off. The node id
// is set by default_node_config.
constexpr Default kDefaults[] = {
    GLEAN_DEFAULT(bbs_name, "YOUR BBS NAME"),
    GLEAN_DEFAULT(sysop_first_name, "Glean"),
    GLEAN_DEFAULT(sysop_last_name, "Roller"),
    GLEAN_DEFAULT(activity_log_path, "C:\\WC30"),
    GLEAN_DEFAULT(create_hello, "Y"),
    GLEAN_DEFAULT(hello_path, "C:\\WC30\\DISP\\HELLO9.BBS"),
    GLEAN_DEFAULT(create_bulletin, "Y"),
    GLEAN_DEFAULT(bulletin_path, "C:\\WC30\\DISP\\BULL99.BBS"),
    GLEAN_DEFAULT(header_code, "@78@"),
    GLEAN_DEFAULT(heading_code, "@09@"),
    GLEAN_DEFAULT(detail_code_1, "@0F@"),
    GLEAN_DEFAULT(detail_code_2, "@09@"),
    GLEAN_DEFAULT(detail_code_3, "@0B@"),
    GLEAN_DEFAULT(sysop_code, "@0C@"),
    GLEAN_DEFAULT(add_overlay, "O"),
    GLEAN_DEFAULT(version, "V 1.0"),
};
#undef GLEAN_DEFAULT
static_assert(
    [] {
      for (const Default& d : kDefaults)
        if (d.value.size() >= d.width) return false;
      return true;
    }(),
    "every default fits its field with its NUL");

void read_record(FILE* stream, NodeConfig& config) {
  // One read of one record; whatever a short file lacks keeps its value.
  (void)fread(&config, 1, sizeof config, stream);
}

}  // namespace

std::string node_config_file_name(std::string_view node_id) {
  return "GLEANSET." + std::string(node_id);
}

NodeConfig default_node_config(std::string_view node_id) {
  NodeConfig config;
  // The copies below bring no NUL of their own; these zeros end each text.
  std::memset(&config, 0, sizeof config);
  char* bytes = reinterpret_cast<char*>(&config);
  for (const Default& d : kDefaults) std::memcpy(bytes + d.offset, d.value.data(), d.value.size());
  set_field(config.node_id, node_id);
  return config;
}

bool setting_on(const char (&flag)[2]) { return flag[0] == 'Y' || flag[0] == 'y'; }

bool adds_pages(const NodeConfig& config) { return config.add_overlay[0] == 'A'; }

NodeFile& NodeFile::operator=(NodeFile&& other) noexcept {
  // Without this test, assigning a file to itself would close its stream.
  if (this != &other) {
    close();
    stream_ = other.stream_;
    path_ = std::move(other.path_);
    // Ownership has moved; otherwise both destructors would close the same stream.
    other.stream_ = nullptr;
  }
  return *this;
}

int NodeFile::close() {
  if (!stream_) return 0;
  FILE* s = stream_;
  // Forgotten before fclose, because the stream is unusable afterwards even when fclose fails. A
  // second close() then returns 0.
  stream_ = nullptr;
  return fclose(s) == 0 ? 0 : errno;
}

ReadNodeFile read_node_config(std::string_view node_id, NodeConfig& config) {
  ReadNodeFile result;
  result.name = node_config_file_name(node_id);
  const std::string path = find_in_current_dir(result.name);
  FILE* stream = fopen(path.c_str(), "r");
  if (!stream) {
    result.error = errno;
    return result;
  }
  struct stat st;
  // Opening a directory for reading can succeed on POSIX systems; the read would then fail
  // unnoticed and leave `config` unchanged.
  if (fstat(fileno(stream), &st) != 0)
    result.error = errno;
  else if (S_ISDIR(st.st_mode))
    result.error = EISDIR;  // a directory of that name is no record (DOS could not open it)
  if (result.error) {
    // No NodeFile owns the stream yet, so it is closed by hand.
    fclose(stream);
    return result;
  }
  read_record(stream, config);
  result.file = NodeFile(stream, path);
  return result;
}

OpenedNodeFile open_node_config(std::string_view node_id, NodeConfig& config) {
  OpenedNodeFile result;
  const std::string name = node_config_file_name(node_id);
  const std::string existing = find_in_current_dir(name);
  if (FILE* stream = fopen(existing.c_str(), "r+")) {
    read_record(stream, config);
    result.file = NodeFile(stream, existing);
    result.outcome = NodeOpen::opened;
    return result;
  }
  // A new file takes the name as stored, unless an existing one of another
  // spelling is to be replaced.
  if (FILE* stream = fopen(existing.c_str(), "w+")) {
    // "w+" has left the file empty; the defaults are only in `config` until save_node_config
    // writes them.
    config = default_node_config(node_id);
    result.file = NodeFile(stream, existing);
    result.outcome = NodeOpen::created;
    return result;
  }
  result.error = errno;
  return result;
}

SaveResult save_node_config(NodeFile& file, NodeConfig& config, std::string_view node_id) {
  SaveResult result;
  FILE* stream = file.stream();
  if (!stream) {
    result.step = SaveStep::seek;
    result.error = EBADF;
    return result;
  }
  // Reading left the position after the record, where a write would add a second one. C also
  // requires a reposition between reading and writing on an update stream.
  if (fseek(stream, 0, SEEK_SET) != 0) {
    result.step = SaveStep::seek;
    result.error = errno;
    return result;
  }
  // These stamps go into the caller's `config` and stay there even when the write below fails.
  set_field(config.version, "V 5.0");
  set_field(config.node_id, node_id);
  result.items_written = fwrite(&config, sizeof config, 1, stream);
  if (result.items_written != 1) {
    result.step = SaveStep::write;
    // Taken before close(), which may change errno.
    result.error = errno;
    file.close();
    return result;
  }
  // Errors that only show once the bytes leave the stream buffer.
  int error = 0;
  if (fflush(stream) != 0) error = errno;
  // Synced only when the flush worked. EINVAL and EROFS are let pass, as fsync gives them for
  // files that do not support syncing.
  if (!error && fsync(fileno(stream)) != 0 && errno != EINVAL && errno != EROFS) error = errno;
  // Closes whatever happened above; its error is reported only when no earlier one was found.
  const int close_error = file.close();
  if (!error) error = close_error;
  if (error) {
    result.step = SaveStep::commit;
    result.error = error;
  }
  return result;
}

}  // namespace glean
