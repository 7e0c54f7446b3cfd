/*
 * Builds the ordered list of directories to search for the help file. The first is worked out from
 * where the running program sits, so an install tree that was moved as a whole still finds its
 * data; the configured directory follows. When the program's place is unknown only the latter
 * remains, so the list is never empty.
 */
#include "editor/help_places.h"

#include <unistd.h>

#include <climits>

#ifndef GLEAN_DATA_DIR
#define GLEAN_DATA_DIR "/usr/local/share/glean-roll"
#endif

namespace glean {
namespace {

// The directory of the running program, links followed; empty when unknown.
std::string program_dir() {
  char path[PATH_MAX];
  // readlink adds no terminator, so the string below is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  const std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace

std::vector<std::string> installed_help_dirs() {
  std::vector<std::string> dirs;
  const std::string bin = program_dir();
  // "/usr/local/bin" gives "/usr/local/share/glean-roll"; when that equals GLEAN_DATA_DIR it is
  // listed once.
  if (const size_t slash = bin.rfind('/'); slash != std::string::npos)
    dirs.push_back((slash == 0 ? std::string() : bin.substr(0, slash)) + "/share/glean-roll");
  if (dirs.empty() || dirs.front() != GLEAN_DATA_DIR) dirs.push_back(GLEAN_DATA_DIR);
  return dirs;
}

}  // namespace glean
