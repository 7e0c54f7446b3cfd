/*
 * Delivers stored uploads in batches, from a named position in the store onwards, and records that
 * position again after each delivery. hand_on_new_uploads takes the mark's lock, reads or creates
 * the mark, then loops over the batches, sending each upload to the output stream or to a command.
 * The first failed delivery ends the run with the mark untouched, which is what makes the next run
 * start at that same upload.
 */
#include "top/new_uploads.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "common/dos/unique_fd.h"
#include "common/glyphs/glyphs.h"
#include "top/board_output.h"
#include "top/name_rules.h"
#include "top/run_command.h"
#include "top/schema.h"
#include "top/uploads.h"

namespace glean {
namespace {

constexpr int64_t kBatch = 256;  // uploads read from the store at a time
constexpr std::string_view kLockSuffix = "-marks.lock";

// The runs of one mark take turns through a lock on one byte of a file
// beside the store (its place from the mark's name; two names that meet at
// one byte only wait for each other). An open file description lock: it
// goes with the descriptor, so it is released when the run ends however it
// ends, and no other descriptor of this process on the file releases it.
class MarkLock {
 public:
  MarkLock(const std::string& store, std::string_view mark) {
    const std::string path = store + std::string(kLockSuffix);
    // O_CLOEXEC matters for more than tidiness: the lock belongs to the open file description, so
    // a command that inherited the descriptor and outlived this run would go on holding the lock.
    fd_ = UniqueFd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!fd_.is_open()) throw StoreError(failure_from_errno(path, "cannot open"));
    uint32_t hash = 2166136261u;
    for (unsigned char c : mark) hash = (hash ^ c) * 16777619u;
    // Zeroed as a whole because the open file description locks need l_pid to be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // The mask clears the top bit, so the offset is never negative. The byte need not exist: a
    // lock may lie past the end of the file, which stays empty.
    lock.l_start = hash & 0x7FFFFFFF;
    lock.l_len = 1;
    while (fcntl(fd_.get(), F_OFD_SETLKW, &lock) != 0)
      if (errno != EINTR) throw StoreError(failure_from_errno(path, "cannot lock"));
  }

 private:
  UniqueFd fd_;
};

std::optional<int64_t> mark_position(Database& db, const std::string& mark) {
  Statement s(db, "SELECT upload_id FROM marks WHERE name = ?1");
  s.bind(1, mark);
  // No row means a new mark, which differs from a stored position of 0, the start before the first
  // upload.
  if (!s.step()) return std::nullopt;
  return s.integer(0);
}

void set_mark(Database& db, const std::string& mark, int64_t upload) {
  Statement s(db,
              "INSERT INTO marks (name, upload_id) VALUES (?1, ?2) "
              "ON CONFLICT (name) DO UPDATE SET upload_id = excluded.upload_id");
  s.bind(1, mark).bind(2, upload);
  s.run();
}

std::string upload_text(const Upload& u) {
  return (u.day ? iso_date(*u.day) : std::string("-")) + " " +
         (u.time ? upload_time_text(u.time) : std::string("--:--")) + "  node " +
         cp437_to_utf8(u.node) + "  " + cp437_to_utf8(u.first_name) + " " +
         cp437_to_utf8(u.last_name) + "  " + cp437_to_utf8(u.file);
}

// A missing day becomes an empty variable here, where upload_json writes null and upload_text a
// dash.
Environment upload_environment(const Upload& u, std::string_view store) {
  return {
      {"GLEAN_UPLOAD_ID", public_upload_id(store, u.id)},
      {"GLEAN_UPLOAD_TRANSFER", std::to_string(u.id)},
      {"GLEAN_UPLOAD_DATE", u.day ? iso_date(*u.day) : std::string()},
      {"GLEAN_UPLOAD_TIME", upload_time_text(u.time)},
      {"GLEAN_UPLOAD_NODE", cp437_to_utf8(u.node)},
      {"GLEAN_UPLOAD_FIRST_NAME", cp437_to_utf8(u.first_name)},
      {"GLEAN_UPLOAD_LAST_NAME", cp437_to_utf8(u.last_name)},
      {"GLEAN_UPLOAD_FILE", cp437_to_utf8(u.file)},
  };
}

}  // namespace

bool valid_mark_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'))
      return false;
  return true;
}

std::string upload_json(const Upload& u, std::string_view store) {
  return "{\"id\": " + json_string(public_upload_id(store, u.id)) +
         ", \"transfer\": " + std::to_string(u.id) +
         ", \"date\": " + (u.day ? json_string(iso_date(*u.day)) : std::string("null")) +
         ", \"time\": " + (u.time ? json_string(upload_time_text(u.time)) : std::string("null")) +
         ", \"node\": " + json_string(cp437_to_utf8(u.node)) +
         ", \"first_name\": " + json_string(cp437_to_utf8(u.first_name)) +
         ", \"last_name\": " + json_string(cp437_to_utf8(u.last_name)) +
         ", \"file\": " + json_string(cp437_to_utf8(u.file)) + "}";
}

int hand_on_new_uploads(Database& db, const NewUploadsRequest& r, std::ostream& out,
                        std::ostream& err) {
  const MarkLock lock(db.path(), r.mark);
  // Read only after the lock: a run that held it may have moved the mark.
  std::optional<int64_t> position = mark_position(db, r.mark);
  // The starting place is stored before anything is delivered, so the next run counts from here
  // even when this one hands on nothing.
  if (!position) {
    const int64_t start = r.from_start ? 0 : last_upload_id(db);
    set_mark(db, r.mark, start);
    position = start;
  }
  const std::string store = store_id(db);
  UploadFilter filter;
  filter.nodes = r.nodes;
  filter.sysops = r.sysops;
  filter.with_sysop = r.with_sysop;
  filter.with_local = r.with_local;
  // Read once: a name hidden while this run is under way counts from the next run on.
  filter.names = stored_name_rules(db);
  for (;;) {
    // Each batch starts after the last upload delivered: 600 uploads come as 256, 256 and 88, and
    // the empty fourth batch ends the loop. Uploads the filter leaves out do not move the mark.
    const std::vector<Upload> batch = uploads_after(db, filter, *position, kBatch);
    if (batch.empty()) return 0;
    for (const Upload& u : batch) {
      const std::string json = upload_json(u, store);
      if (r.command.empty()) {
        out << (r.text ? upload_text(u) : json) << '\n';
        // Without the flush a full disk or closed pipe could go unseen in the buffer, and the mark
        // would move past a lost line.
        out.flush();
        if (!out) {
          err << "gleantop: standard output: cannot write; mark " << r.mark
              << " stays before upload " << u.id << "\n";
          return 1;
        }
      } else {
        const CommandOutcome done =
            run_command(r.command, upload_environment(u, store), json + "\n", r.timeout_seconds);
        if (!done.ok) {
          err << "gleantop: --exec: the command " << done.problem << " for upload " << u.id
              << "; mark " << r.mark << " stays before it\n";
          return 1;
        }
      }
      set_mark(db, r.mark, u.id);
      position = u.id;
    }
  }
}

}  // namespace glean
