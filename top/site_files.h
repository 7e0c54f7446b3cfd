#pragma once
// The files of a web site written as a whole: each one first beside its old
// copy (".NAME.PID.new" in the same directory, so the rename stays on one
// file system), every one of them whole before any takes its place; then
// renamed into place in the order they were added, which is the order of
// their links (a page after the files it links to). A visitor meets the old
// file or the new one, never part of one, and never a link to a file that
// is not there yet. A failure before the renames removes the new copies and
// leaves the old site as it was.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/unique_fd.h"
#include "common/failure/failure.h"

namespace glean {

class SiteFiles {
 public:
  // `dir` is made when it is missing (its parent must exist).
  explicit SiteFiles(std::string dir);
  ~SiteFiles();  // removes the new copies that did not take their place
  SiteFiles(const SiteFiles&) = delete;
  SiteFiles& operator=(const SiteFiles&) = delete;

  // A file of the site with these bytes. Nothing more is written after a
  // failure (see ok()).
  void add(std::string_view name, std::string_view bytes);
  // A file written by the caller through the descriptor (-1 after a
  // failure); finish() when it is complete, with the errno of a failed
  // write or 0.
  int begin(std::string_view name);
  void finish(int write_error);

  // Renames every file into place; false (failure()) when one failed.
  bool commit();

  bool ok() const { return !failure_; }
  // The first failure; only when !ok().
  const Failure& failure() const { return *failure_; }
  size_t count() const { return files_.size(); }

 private:
  struct File {
    std::string name, temp;
  };
  void fail(const std::string& path, std::string_view what, int error);

  std::string dir_;
  std::vector<File> files_;
  UniqueFd open_;  // the file between begin() and finish()
  std::optional<Failure> failure_;
  bool committed_ = false;
};

}  // namespace glean
