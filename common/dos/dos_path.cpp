#include "common/dos/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/dos/fixed_text.h"

namespace glean {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` named `name` whatever its case: the exact name when it
// exists, else the smallest (by byte order) case-insensitive match, else empty.
std::string find_entry(const std::string& dir, const std::string& name) {
  const std::string exact = dir.empty() ? name : dir.back() == '/' ? dir + name : dir + "/" + name;
  if (exists(exact)) return name;
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.empty() ? "." : dir.c_str()), closedir);
  if (!d) return {};
  std::string best;
  while (const dirent* e = readdir(d.get())) {
    if (strcasecmp(e->d_name, name.c_str()) == 0 && (best.empty() || best > e->d_name))
      best = e->d_name;
  }
  return best;
}

// Appends the components of `rest` to `base` (a directory, "" for the current
// one), looking up each one's letter case while the directories exist.
std::string append_components(std::string base, std::string_view rest) {
  bool looking = true;
  while (!rest.empty()) {
    size_t end = 0;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    const std::string_view raw = strip_trailing_blanks(rest.substr(0, end));
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (raw.empty()) continue;
    std::string component(raw);
    if (looking && component != "." && component != "..") {
      std::string found = find_entry(base, component);
      if (found.empty())
        looking = false;
      else
        component = std::move(found);
    }
    if (!base.empty() && base.back() != '/') base += '/';
    base += component;
  }
  return base;
}

}  // namespace

HostPath resolve_dos_path(std::string_view stored) {
  return resolve_dos_path(stored, [](const char* name) { return std::getenv(name); });
}

HostPath resolve_dos_path(std::string_view stored, const EnvLookup& env) {
  HostPath result;
  std::string_view rest = strip_trailing_blanks(stored);
  std::string base;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    const std::string variable = std::string("GLEAN_DRIVE_") + drive;
    const char* root = env(variable.c_str());
    if (!root || !*root) {
      result.unmapped_drive = drive;
      return result;
    }
    base = root;
    rest.remove_prefix(2);
  } else if (!rest.empty() && is_separator(rest[0])) {
    base = "/";
  }
  if (base.empty() && rest.empty()) return result;  // an empty path stays empty
  result.path = append_components(base, rest);
  if (result.path.empty()) result.path.push_back('.');
  return result;
}

bool is_drive_relative(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])) &&
         (path.size() == 2 || !is_separator(path[2]));
}

std::string find_in_current_dir(std::string_view name) {
  std::string found = find_entry("", std::string(name));
  return found.empty() ? std::string(name) : found;
}

std::string open_error_text(const HostPath& path, int error) {
  if (!path.ok())
    return std::string("drive ") + path.unmapped_drive + ": is not mapped (set GLEAN_DRIVE_" +
           path.unmapped_drive + ")";
  return std::strerror(error);
}

int open_dos_path(const HostPath& path, int flags, int mode) {
  if (!path.ok() || path.path.empty()) {
    errno = ENOENT;
    return -1;
  }
  return ::open(path.path.c_str(), flags | O_CLOEXEC, mode);
}

}  // namespace glean
