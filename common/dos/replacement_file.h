#pragma once
// A file written whole or not at all. The new text goes into a file of its
// own beside the old copy (same directory, same permission bits, the same
// owner where the user may give it), and commit() renames it into the old
// one's place: a reader, a second writer and a run killed at any moment see
// the old file or the new one, never a part of either, and a write that
// fails (or a run that drops it) leaves the old file as it was.
//
//   ReplacementFile file(path);
//   if (!file.is_open()) ... file.error()
//   DosLineWriter writer(file.writer_fd(), path);  ... writer.close()
//   if (const int e = file.commit()) ...
//
// A target that is a symbolic link stays one: the file it names is replaced.
// Written in place instead, from its start, and cut to its new length by
// commit(): a target that is no regular file (a device, a FIFO: there is no
// old copy to keep), and a regular file in a directory where this user may
// not create one (the file itself writable, as a board may set it up).
#include <string>

#include "common/dos/unique_fd.h"

namespace glean {

class ReplacementFile {
 public:
  // `target` is a host path. `in_place_flags` are added to O_WRONLY when the
  // target is written in place (O_NONBLOCK: a FIFO without reader fails the
  // opening instead of waiting for one; the flag is taken off again).
  explicit ReplacementFile(std::string target, int in_place_flags = 0);
  ReplacementFile() = default;  // no file
  // Removes the new file unless it took the old one's place.
  ~ReplacementFile();
  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&& other) noexcept;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool is_open() const { return fd_.is_open(); }
  // The errno of the failed opening (EISDIR for a directory), 0 when open.
  int error() const { return error_; }
  // The file that is replaced: the target with its links followed.
  const std::string& target() const { return target_; }
  // True when the new text goes into the target itself (see above).
  bool in_place() const { return beside_.empty(); }
  // A descriptor of the new file for a writer to own and close.
  UniqueFd writer_fd() const;
  // Syncs the new file (unless `sync` is false) and renames it into place: 0,
  // or the errno of the step that failed (the old file is then as it was).
  // Without the sync a reader still sees the old file or the new one, but a
  // power cut soon after may leave the name with an empty file on a file
  // system that does not order the rename after the data. When `stop` (a
  // test for the program's end) says so after the sync, nothing is renamed
  // and commit() gives EINTR: the old file stays, the new one is removed.
  int commit(bool sync = true, bool (*stop)() = nullptr);
  // Drops the new text: the old file stays as it was (a file written in
  // place keeps what was written).
  void discard();

 private:
  void open_in_place(int flags);

  std::string target_, beside_;  // beside_: the new file, empty when written in place
  UniqueFd fd_;
  int error_ = 0;
};

// `path` with its symbolic links followed to the file they name (which need
// not exist); `path` itself when it is no link.
std::string followed_links(const std::string& path);

}  // namespace glean
