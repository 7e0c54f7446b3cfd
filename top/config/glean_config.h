#pragma once
// glean.toml, the board's configuration beside the records: which nodes the
// watch follows, the bulletins and the site it keeps current, the upload
// announcements it runs and its timings. Every key is optional and every
// command works without the file; a file that is there must be right as a
// whole (an unknown key is refused too, so a misspelt one is never ignored).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace glean {

constexpr const char* kConfigName = "glean.toml";

struct BulletinConfig {
  std::string node;                // whose record gives the look (colours, name, SysOp)
  std::string path;                // DOS or host path of the display file
  std::vector<std::string> lists;  // list names, as on the command line
  std::string period = "all";
  int64_t top = 10;
};

struct AnnounceConfig {
  std::string mark;     // the store's mark of the uploads already announced
  std::string command;  // run through /bin/sh with each new upload
  int64_t timeout_s = 30;
};

struct SiteConfig {
  std::string dir;
  std::string base_url;
};

struct WatchTimings {
  int64_t quiet_ms = 2000;  // a log quiet this long after a change is imported
  int64_t poll_s = 30;      // the look at the logs where inotify gives nothing
  int64_t retry_s = 30;     // a failed step is tried again this long after
};

struct Config {
  bool from_file = false;          // false: no glean.toml, every default
  bool all_nodes = true;           // every GLEANSET.nnn of the directory
  std::vector<std::string> nodes;  // when not all_nodes, padded to three digits
  std::vector<BulletinConfig> bulletins;
  std::optional<SiteConfig> site;
  std::vector<AnnounceConfig> announcements;
  WatchTimings watch;
};

struct ConfigError {
  std::string message;  // "glean.toml:12: bulletin[1].period: ... (expected ...)"
};

// The configuration in `path`: the defaults when there is no such file.
std::variant<Config, ConfigError> read_config(const std::string& path);
// The same from text (`name` for the messages).
std::variant<Config, ConfigError> parse_config(std::string_view text, const std::string& name);

}  // namespace glean
