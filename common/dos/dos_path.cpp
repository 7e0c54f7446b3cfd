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
#include <vector>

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

bool is_directory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A reading of `rest` (a DOS path whose backslashes the shell took) as
// directories under `dir` and a last name: one whose last name exists before
// one whose last name does not, then the more directories the better.
struct Reading {
  std::vector<std::string_view> parts;  // directories, then the last name
  int score = -1;
};

void read_as_directories(const std::string& dir, std::string_view rest,
                         std::vector<std::string_view>& parts, Reading& best) {
  constexpr size_t kDeepest = 16;
  parts.push_back(rest);
  const bool found = !find_entry(dir, std::string(rest)).empty();
  const int score = (found ? 64 : 0) + static_cast<int>(parts.size() - 1);
  if (score > best.score) best = {parts, score};
  parts.pop_back();
  if (parts.size() >= kDeepest) return;
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (!d) return;
  std::vector<std::string> names;
  while (const dirent* e = readdir(d.get())) {
    const size_t n = std::strlen(e->d_name);
    if (n < rest.size() && e->d_name[0] != '.' && strncasecmp(e->d_name, rest.data(), n) == 0)
      names.emplace_back(e->d_name);
  }
  d.reset();
  for (const std::string& name : names) {
    if (!is_directory(dir + "/" + name)) continue;
    parts.push_back(rest.substr(0, name.size()));
    read_as_directories(dir + "/" + name, rest.substr(name.size()), parts, best);
    parts.pop_back();
  }
}

// `path` ("C:WC30DISPBULL98.BBS") with its backslashes put back where the
// directories of its drive show them, or empty when none does.
std::string restored_dos_path(std::string_view path, const EnvLookup& env) {
  const std::string variable = std::string("GLEAN_DRIVE_") +
                               static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  const char* root = env(variable.c_str());
  const std::string_view rest = path.substr(2);
  if (!root || !*root || rest.empty() || rest.find('\'') != std::string_view::npos) return {};
  std::vector<std::string_view> parts;
  Reading best;
  read_as_directories(root, rest, parts, best);
  if (best.score <= 0) return {};  // no directory, and no such name in the drive's root
  std::string restored(path.substr(0, 2));
  for (const std::string_view part : best.parts) restored.append("\\").append(part);
  return restored;
}

}  // namespace

std::string drive_relative_problem(std::string_view path, std::string_view before) {
  return drive_relative_problem(path, before, [](const char* name) { return std::getenv(name); });
}

std::string drive_relative_problem(std::string_view path, std::string_view before,
                                   const EnvLookup& env) {
  const std::string why =
      "a drive with no backslash after it (the shell took the backslashes of an unquoted DOS "
      "path): ";
  if (const std::string restored = restored_dos_path(path, env); !restored.empty())
    return why + "quote it, as in " + std::string(before) + "'" + restored + "'";
  return why + "quote it with its backslashes, as in " + std::string(before) + "'" +
         std::string(path.substr(0, 2)) + "\\DIR\\NAME'";
}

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
