#pragma once
// A file written whole or not at all. The new text goes into a file of its
// own beside the old copy (same directory, same permission bits), and
// commit() renames it into the old one's place: a reader, a second writer
// and a run killed at any moment see the old file or the new one, never a
// part of either, and a write that fails leaves the old file as it was.
//
//   ReplacementFile file(path);
//   if (!file.is_open()) ... file.error()
//   DosLineWriter writer(file.writer_fd(), path);  ... writer.close()
//   if (const int e = file.commit()) ...
//
// A target that is a symbolic link stays one: the file it names is replaced.
// A target that is no regular file (a device, a FIFO) has no old copy to
// keep; it is written as it is, and commit() only syncs.
#include <string>

#include "common/dos/unique_fd.h"

namespace glean {

class ReplacementFile {
 public:
  // `target` is a host path.
  explicit ReplacementFile(std::string target);
  // Removes the new file unless it took the old one's place.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool is_open() const { return fd_.is_open(); }
  // The errno of the failed opening (EISDIR for a directory), 0 when open.
  int error() const { return error_; }
  // The file that is replaced: the target with its links followed.
  const std::string& target() const { return target_; }
  // A descriptor of the new file for a writer to own and close.
  UniqueFd writer_fd() const;
  // Syncs the new file and renames it into place: 0, or the errno of the
  // step that failed (the old file is then as it was).
  int commit();

 private:
  std::string target_, beside_;  // beside_: the new file, empty when written in place
  UniqueFd fd_;
  int error_ = 0;
};

// `path` with its symbolic links followed to the file they name (which need
// not exist); `path` itself when it is no link.
std::string followed_links(const std::string& path);

}  // namespace glean
