#include "top/options.h"

#include <charconv>

#include "common/dos/dos_path.h"

namespace glean {
namespace {

struct CommandName {
  Command command;
  std::string_view name;
};
constexpr CommandName kCommands[] = {
    {Command::import, "import"}, {Command::show, "show"}, {Command::bulletin, "bulletin"}};

constexpr std::string_view kPeriods[] = {"today", "yesterday", "week", "month", "year", "all"};

constexpr std::string_view kUsage =
    "usage: gleantop import [NODE... | --all]\n"
    "       gleantop show [LIST] [--period P] [--top N] [--node NODE...] [--format F]\n"
    "       gleantop bulletin NODE --out PATH [LIST...] [--period P] [--top N] [--add]\n"
    "       gleantop --help | --version | COMMAND --help\n";

constexpr std::string_view kProgramHelp =
    "gleantop keeps every transfer of the nodes' activity logs once in glean.db\n"
    "(in the working directory) and makes leader boards of them.\n"
    "\n"
    "Commands:\n"
    "  import [NODE...] add the new transfers of each node's activity log (no\n"
    "                   node, or --all: every GLEANSET.nnn here)\n"
    "  show [LIST]      print a leader board (text, csv or json)\n"
    "  bulletin NODE    write leader boards as a board display file\n"
    "\n"
    "Lists: leechers (downloads per caller), uploaders, files (most downloaded),\n"
    "protocols (transfers and mean rate), nodes (transfers per node).\n"
    "\n"
    "Exit status: 0 done; 1 a failure (named on standard error; for import,\n"
    "the other nodes are still imported); 2 a wrong command line.\n"
    "\"gleantop COMMAND --help\" tells more of each command.\n";

constexpr std::string_view kPeriodHelp =
    "  --period P       today, yesterday, week (the last 7 days), month (this month\n"
    "                   up to today), year (this year up to today) or all (default)\n"
    "  --since DATE     from DATE on; --until DATE: up to DATE (default today)\n"
    "  --as-of DATE     the date taken for today (default: the system's date)\n"
    "  --top N          the first N places (default 10)\n"
    "  --node NODE...   only these nodes (default: all)\n"
    "  --with-sysop     count the SysOp's own transfers (the names in every\n"
    "                   GLEANSET.nnn here) too\n"
    "  --with-local     count local transfers (a local caller or transfer) too\n"
    "Dates are YYYY-MM-DD or the board's MM/DD/YY. Ties are ranked by name\n"
    "(first name, then last name), file, protocol or node, in byte order.\n";

std::string help_of(Command command) {
  switch (command) {
    case Command::import:
      return "usage: gleantop import [NODE... | --all]\n"
             "Reads the activity log of each NODE (found through GLEANSET.NODE as gleanrol\n"
             "finds it) from where the last import stopped and stores its new transfers.\n"
             "Without a NODE, or with --all, every node record GLEANSET.nnn here. A node\n"
             "id of one or two digits is padded to three (7 is 007), as gleanset pads it.\n"
             "A rerun adds nothing; a grown log adds its new lines; a rotated, replaced or\n"
             "truncated log is recognised by its content and read from its start; a last\n"
             "line without its line end waits for the next import. Each node is stored in\n"
             "one transaction. A node whose record or log is missing is reported and\n"
             "skipped (exit status 1); the others are imported.\n";
    case Command::show:
      return "usage: gleantop show [LIST] [options]\n"
             "Prints a leader board over all nodes (LIST default leechers).\n"
             "  --format F       text (default), csv (RFC 4180 with a header row) or json;\n"
             "                   always UTF-8\n" +
             std::string(kPeriodHelp);
    case Command::bulletin:
      return "usage: gleantop bulletin NODE --out PATH [LIST...] [options]\n"
             "Writes the leader boards (default leechers), each from a new page, as a\n"
             "display file in the look of the List of Leechings, with the colours, board\n"
             "name and SysOp of NODE's record. PATH is a DOS path, quoted so that the shell\n"
             "keeps its backslashes ('C:\\WC30\\DISP\\BULL98.BBS'), or a host path. The\n"
             "new file is written beside the old one and takes its place when whole (with\n"
             "--add the boards are appended to it). It is never a file the boards are made\n"
             "of or one the nodes' records name (a record, a log, a bulletin or hello file,\n"
             "the import file, the store).\n" +
             std::string(kPeriodHelp);
    default: return std::string(kUsage) + "\n" + std::string(kProgramHelp);
  }
}

bool is_option(const std::string& arg) { return arg.size() > 2 && arg.compare(0, 2, "--") == 0; }

std::optional<int64_t> positive(const std::string& text) {
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

bool all_digits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

bool valid_node(const std::string& node) {
  if (node.empty() || node.size() > 3) return false;
  for (char c : node)
    if (c == '/' || c == '\\' || c == '.' || static_cast<unsigned char>(c) <= ' ') return false;
  return true;
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}
  std::variant<Options, UsageError> parse();

 private:
  bool more() const { return at_ < args_.size(); }
  const std::string& next() { return args_[at_++]; }
  std::optional<std::string> value(const std::string& option);
  bool option(const std::string& arg);
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  const std::vector<std::string>& args_;
  size_t at_ = 0;
  Options o_;
  std::string error_;
  bool period_given_ = false;
  bool all_nodes_ = false;
};

std::optional<std::string> Parser::value(const std::string& option) {
  if (!more() || is_option(args_[at_])) {
    fail(option + " needs a value");
    return std::nullopt;
  }
  return next();
}

bool Parser::option(const std::string& arg) {
  const bool boards = o_.command == Command::show || o_.command == Command::bulletin;
  if (arg == "--help") {
    o_.help_for = o_.command;
    return true;
  }
  if (arg == "--all" && o_.command == Command::import) return all_nodes_ = true;
  if (!boards) return fail("unknown option " + arg);
  if (arg == "--with-sysop") return o_.with_sysop = true;
  if (arg == "--with-local") return o_.with_local = true;
  if (arg == "--add" && o_.command == Command::bulletin) return o_.add = true;
  if (arg == "--node") {
    const size_t before = o_.nodes.size();
    while (more() && !is_option(args_[at_])) {
      if (!valid_node(args_[at_])) return fail("not a node id: " + args_[at_]);
      o_.nodes.push_back(padded_node(next()));
    }
    o_.node_filter = true;
    return o_.nodes.size() > before || fail("--node needs a node id");
  }
  const auto v = value(arg);
  if (!v) return false;
  if (arg == "--period") {
    for (std::string_view p : kPeriods)
      if (*v == p) return o_.period = *v, period_given_ = true;
    return fail("unknown period " + *v + " (today, yesterday, week, month, year, all)");
  }
  if (arg == "--top") {
    const auto n = positive(*v);
    return n ? (o_.top = *n, true) : fail("--top needs a whole number of at least 1");
  }
  if (arg == "--format" && o_.command == Command::show) {
    const auto f = find_format(*v);
    return f ? (o_.format = *f, true) : fail("unknown format " + *v + " (text, csv, json)");
  }
  if (arg == "--out" && o_.command == Command::bulletin) {
    if (is_drive_relative(*v))
      return fail("--out " + *v +
                  ": a drive with no backslash after it (the shell took the backslashes of an "
                  "unquoted DOS path): quote it, as in --out 'C:\\WC30\\DISP\\BULL98.BBS'");
    return o_.out_path = *v, true;
  }
  std::optional<Day>* date = arg == "--since"   ? &o_.since
                             : arg == "--until" ? &o_.until
                             : arg == "--as-of" ? &o_.as_of
                                                : nullptr;
  if (!date) return fail("unknown option " + arg);
  *date = parse_date_argument(*v);
  return date->has_value() || fail(arg + ": not a date: " + *v + " (YYYY-MM-DD or MM/DD/YY)");
}

std::variant<Options, UsageError> Parser::parse() {
  if (!more()) return UsageError{"no command"};
  const std::string& first = next();
  if (first == "--help" || first == "-h") return o_.command = Command::help, o_;
  if (first == "--version") return o_.command = Command::version, o_;
  bool known = false;
  for (const CommandName& c : kCommands)
    if (first == c.name) o_.command = c.command, known = true;
  if (!known) return UsageError{"unknown command " + first};
  while (more()) {
    const std::string& arg = next();
    if (is_option(arg)) {
      if (!option(arg)) return UsageError{error_};
      continue;
    }
    if (o_.command == Command::import) {
      if (!valid_node(arg)) return UsageError{"not a node id: " + arg};
      o_.nodes.push_back(padded_node(arg));
    } else if (o_.command == Command::bulletin && o_.bulletin_node.empty()) {
      if (!valid_node(arg)) return UsageError{"not a node id: " + arg};
      o_.bulletin_node = padded_node(arg);
    } else if (const ListInfo* list = find_list(arg)) {
      if (o_.command == Command::show && !o_.lists.empty())
        return UsageError{"show takes one list"};
      o_.lists.push_back(list->kind);
    } else {
      return UsageError{"unknown list " + arg + " (leechers, uploaders, files, protocols, nodes)"};
    }
  }
  if (o_.help_for) return o_;
  if (all_nodes_ && !o_.nodes.empty()) return UsageError{"import takes nodes or --all, not both"};
  if (o_.command == Command::bulletin) {
    if (o_.bulletin_node.empty()) return UsageError{"bulletin needs a node"};
    if (o_.out_path.empty()) return UsageError{"bulletin needs --out PATH"};
  }
  if (o_.until && !o_.since) return UsageError{"--until needs --since"};
  if (o_.since && period_given_) return UsageError{"--period and --since exclude each other"};
  if (o_.lists.empty()) o_.lists.push_back(ListKind::leechers);
  return o_;
}

}  // namespace

std::variant<Options, UsageError> parse_options(const std::vector<std::string>& args) {
  return Parser(args).parse();
}

std::string padded_node(std::string_view node) {
  if (node.size() >= 3 || !all_digits(node)) return std::string(node);
  return std::string(3 - node.size(), '0') + std::string(node);
}

std::string help_text(std::optional<Command> command) {
  return command ? help_of(*command) : help_of(Command::help);
}

std::string usage_text() { return std::string(kUsage); }

}  // namespace glean
