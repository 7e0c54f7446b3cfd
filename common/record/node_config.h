#pragma once
// The per-node configuration record, "GLEANSET." + node id in the current
// directory: one 323-byte NodeConfig of fixed-width, NUL-terminated CP437 text
// fields, read and written as raw bytes. The editor creates and saves it; the
// processor only reads it.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace glean {

struct NodeConfig {
  char bbs_name[45];
  char sysop_first_name[16];
  char sysop_last_name[26];
  char reserved[45];
  char activity_log_path[45];
  char bulletin_path[45];
  char hello_path[45];
  char create_import[2];
  char run_postcall[2];
  char create_bulletin[2];
  char create_hello[2];
  char header_code[6];
  char heading_code[6];
  char detail_code_1[6];
  char detail_code_2[6];
  char detail_code_3[6];
  char sysop_code[6];
  char node_id[4];
  char version[6];
  char add_overlay[2];
};

constexpr size_t kNodeConfigSize = 323;
static_assert(sizeof(NodeConfig) == kNodeConfigSize, "the record is stored as 323 raw bytes");

// "GLEANSET." followed by the node id.
std::string node_config_file_name(std::string_view node_id);

// A record for a node that has no file yet: the defaults, "V 1.0" and the
// node id; every other byte zero.
NodeConfig default_node_config(std::string_view node_id);

// Settings as the processor applies them: a create flag is on when its first
// character is "Y" or "y"; only an upper-case "A" selects adding.
bool setting_on(const char (&flag)[2]);
bool adds_pages(const NodeConfig& config);

// The open node file. Owns its stream; the destructor closes it (use close()
// to see a close error).
class NodeFile {
 public:
  NodeFile() = default;
  NodeFile(FILE* stream, std::string path) : stream_(stream), path_(std::move(path)) {}
  NodeFile(NodeFile&& other) noexcept { *this = std::move(other); }
  NodeFile& operator=(NodeFile&& other) noexcept;
  NodeFile(const NodeFile&) = delete;
  NodeFile& operator=(const NodeFile&) = delete;
  ~NodeFile() { close(); }

  bool is_open() const { return stream_ != nullptr; }
  FILE* stream() const { return stream_; }
  // The name the file was opened by (the existing file's own spelling when it
  // was found in another letter case).
  const std::string& path() const { return path_; }
  // Closes the stream; 0, or the errno of a failed close. No-op when closed.
  int close();

 private:
  FILE* stream_ = nullptr;
  std::string path_;
};

// Processor: the outcome of read_node_config.
struct ReadNodeFile {
  NodeFile file;     // open, read only, when the record was read
  std::string name;  // the file name looked for: GLEANSET.nnn
  int error = 0;     // when not ok(): the errno of the open, EISDIR for a directory
  bool ok() const { return file.is_open(); }
};

// Processor: opens the node's file with mode "r" (found in the current
// directory whatever its letter case) and reads one record into `config`. A
// short or empty file leaves the bytes it lacks as they were (zero in a fresh
// record); bytes beyond 323 are not read. A file that cannot be opened (or is
// a directory) gives an outcome that is not ok(); the caller reports it. The
// file stays open, read only, for the caller to close.
ReadNodeFile read_node_config(std::string_view node_id, NodeConfig& config);

// Editor: the outcome of open_node_config.
enum class NodeOpen {
  opened,   // an existing file, opened "r+" and one record read into the config
  created,  // no usable file: created empty with "w+", config set to the defaults
  failed,   // neither worked; `error` holds the errno of the "w+" open
};
struct OpenedNodeFile {
  NodeFile file;
  NodeOpen outcome = NodeOpen::failed;
  int error = 0;
};

// Editor: opens the node's file with "r+" and reads one record (a short file
// leaves the missing bytes as they were in `config`); when that fails, creates
// it empty with "w+" and fills `config` with default_node_config(node_id). On
// `failed` the editor prints "Unable to open %s\n" with
// node_config_file_name(node_id) and exits 1.
OpenedNodeFile open_node_config(std::string_view node_id, NodeConfig& config);

// Editor: where a save stopped.
enum class SaveStep {
  saved,   // the record is on the disk and the file is closed
  seek,    // the seek to offset 0 failed; nothing was written, the file stays open
  write,   // the write of the record failed; `items_written` is 0, the file is closed
  commit,  // written, but flushing, syncing or closing reported an error; the
           // file is closed and the record may not have reached the disk
};
struct SaveResult {
  SaveStep step = SaveStep::saved;
  size_t items_written = 0;  // as fwrite counts items of 323 bytes: 1 or 0
  int error = 0;             // errno of the failure
  bool ok() const { return step == SaveStep::saved; }
};

// Editor: seeks `file` to 0, stamps "V 5.0" and `node_id` into the record,
// writes the 323 bytes with one write, then flushes, syncs and closes the file,
// so that `saved` means the record reached the disk. The file is never
// truncated. `file` must be open (else the result is `seek` with EBADF).
SaveResult save_node_config(NodeFile& file, NodeConfig& config, std::string_view node_id);

}  // namespace glean
