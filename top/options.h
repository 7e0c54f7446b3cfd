#pragma once
// The command line of gleantop: a command and its options. Parsing returns
// the options or the reason they are wrong (usage, exit status 2).
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "top/board_output.h"
#include "top/civil_date.h"
#include "top/lists.h"

namespace glean {

enum class Command {
  help,
  version,
  import,
  show,
  bulletin,
  check_config,
  status,
  hide,
  unhide,
  merge,
  unmerge,
  names,
  uploads,
  site,
  watch
};

struct Options {
  Command command = Command::help;
  std::optional<Command> help_for;  // "COMMAND --help"
  std::vector<std::string> nodes;   // import: the nodes (none: every record here); --node
  bool node_filter = false;         // show, bulletin: --node given
  std::string bulletin_node;
  std::string out_path;
  bool add = false;
  std::vector<const ListInfo*> lists;
  std::string period = "all";
  std::optional<Day> since, until, as_of;
  int64_t top = 10;
  OutputFormat format = OutputFormat::text;
  bool with_sysop = false, with_local = false, with_hidden = false;
  std::vector<std::string> names;          // hide, unhide, merge, unmerge: "FIRST LAST" each
  std::string config_path = "glean.toml";  // check-config
  std::optional<double> max_age_hours;     // status
  bool once = false;                       // watch
  // uploads --new
  std::string mark;
  bool from_start = false;
  std::string exec_command;
  int64_t timeout_seconds = 60;
  // site DIR
  std::string site_dir;
  std::string base_url;
};

struct UsageError {
  std::string message;
};

std::variant<Options, UsageError> parse_options(const std::vector<std::string>& args);

// The help texts: the program's, and each command's.
std::string help_text(std::optional<Command> command);
std::string usage_text();

}  // namespace glean
