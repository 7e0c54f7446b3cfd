/*
 * Turns the words of a command line into an Options value, or into a UsageError saying what is
 * wrong, and holds the help texts. Parser walks the words once from left to right: the first picks
 * the command, each later one is either an option, which may take words after it, or an operand
 * whose meaning depends on the command. What is missing or contradictory is judged only after the
 * last word, so options and operands may come in mixed order. The tables of commands and name
 * counts near the top drive both stages.
 */
#include "top/options.h"

#include <charconv>

#include "common/dos/dos_path.h"
#include "common/record/node_records.h"
#include "top/new_uploads.h"

namespace glean {
namespace {

struct CommandName {
  Command command;
  std::string_view name;
};
// The only way from a typed word to a Command; help and version are not here because parse() takes
// them as options in first place. A new command needs a row here, a case in help_of and a branch
// for its operands in parse().
constexpr CommandName kCommands[] = {
    {Command::import, "import"},     {Command::show, "show"},
    {Command::bulletin, "bulletin"}, {Command::check_config, "check-config"},
    {Command::uploads, "uploads"},   {Command::site, "site"},
    {Command::status, "status"},     {Command::hide, "hide"},
    {Command::unhide, "unhide"},     {Command::merge, "merge"},
    {Command::unmerge, "unmerge"},   {Command::names, "names"},
    {Command::watch, "watch"},
};

// How many names each names command takes: at least, at most.
struct NameCount {
  Command command;
  // Both bounds are inclusive. SIZE_MAX stands for no upper bound, so hide and unhide take as many
  // names as are given.
  size_t least, most;
  std::string_view usage;
};
constexpr NameCount kNameCounts[] = {
    {Command::hide, 1, SIZE_MAX, "hide needs a name"},
    {Command::unhide, 1, SIZE_MAX, "unhide needs a name"},
    {Command::merge, 2, 2, "merge takes a name FROM and a name INTO"},
    {Command::unmerge, 1, 1, "unmerge takes one name"},
    {Command::names, 0, 0, "names takes no name"},
};

// Serves two questions: how many names a command takes, and whether it takes names at all. nullptr
// means its operands are something else, and parse() then goes on to its other branches.
const NameCount* name_count(Command command) {
  for (const NameCount& count : kNameCounts)
    if (count.command == command) return &count;
  return nullptr;
}

// The words --period accepts, compared exactly and with regard to case. The refusal in
// Parser::option and kPeriodHelp spell them out again, so a change here has to be made there too.
constexpr std::string_view kPeriods[] = {"today", "yesterday", "week", "month", "year", "all"};

constexpr std::string_view kUsage =
    "usage: gleantop import [NODE... | --all]\n"
    "       gleantop show [LIST] [--period P] [--top N] [--node NODE...] [--format F]\n"
    "       gleantop bulletin NODE --out PATH [LIST...] [--period P] [--top N] [--add]\n"
    "       gleantop check-config [FILE]\n"
    "       gleantop status [--max-age HOURS] [--format text|json]\n"
    "       gleantop uploads --new --mark NAME [--from-start] [--format F] [--exec CMD]\n"
    "       gleantop site DIR [--base-url URL] [--top N]\n"
    "       gleantop hide NAME... | unhide NAME... | merge FROM INTO | unmerge FROM | names\n"
    "       gleantop watch [--once]\n"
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
    "  check-config     say whether glean.toml (the watch's configuration) is valid\n"
    "  status           what each node's last import did, for a sysop or a monitor\n"
    "  uploads --new    hand on each upload stored since a mark, once\n"
    "  site DIR         write the board's web site (static files) into DIR\n"
    "  hide NAME...     leave these callers out of every list (unhide NAME... again)\n"
    "  merge FROM INTO  count the caller FROM as INTO in every list (unmerge FROM)\n"
    "  names            the names hidden and merged\n"
    "  watch            import each node when its log changes, then write the\n"
    "                   bulletins and the site of glean.toml (for systemd)\n"
    "\n"
    "Lists:\n";

constexpr std::string_view kProgramHelpEnd =
    "\n"
    "A call is a sign-on line of a node's log: node, date, time, the caller's\n"
    "names, the place before the '[', security, connect speed or local, and the\n"
    "transfers that follow it up to the next sign-on.\n"
    "\n"
    "Exit status: 0 done; 1 a failure (named on standard error; for import,\n"
    "the other nodes are still imported); 2 a wrong command line.\n"
    "\"gleantop COMMAND --help\" tells more of each command.\n";

// Shared by the help of show and bulletin, which append it to their own text; an option described
// here has to hold for both.
constexpr std::string_view kPeriodHelp =
    "  --period P       today, yesterday, week (the last 7 days), month (this month\n"
    "                   up to today), year (this year up to today) or all (default)\n"
    "  --since DATE     from DATE on (up to --until DATE, default today); --until\n"
    "                   alone: from the first stored day up to DATE\n"
    "  --as-of DATE     the date taken for today (default: the system's date)\n"
    "  --top N          every row ranked N or better (default 10); tied counts\n"
    "                   share a rank (1, 2, 2, 4)\n"
    "  --node NODE...   only these nodes (default: all)\n"
    "  --with-sysop     count the SysOp's own transfers (the names in every\n"
    "                   GLEANSET.nnn here) too\n"
    "  --with-local     count local transfers and calls (a local caller or\n"
    "                   transfer) too\n"
    "  --with-hidden    count the callers hidden with gleantop hide too\n"
    "Dates are YYYY-MM-DD or the board's MM/DD/YY. Ties are ordered by name\n"
    "(first name, then last name), file, protocol or node, in byte order.\n"
    "A transfer before any sign-on is in no list of callers.\n";

// Each command with a text of its own returns from the switch. Those without one, help and
// version, leave it through default and get the general help, put together below it from the
// usage, the command summary and the table of lists.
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
             "  --format F       text (default: a title line with the list, period, days\n"
             "                   and nodes, then the table), csv (RFC 4180, a header row\n"
             "                   of the column names) or json (an object: list, period,\n"
             "                   first_day, last_day, as_of, nodes, board, rows); UTF-8\n" +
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
    case Command::check_config:
      return "usage: gleantop check-config [FILE]\n"
             "Reads FILE (default glean.toml, beside the records) and says whether it is\n"
             "valid: what it sets when it is, else the line, the key and what the key\n"
             "takes. Exit status 0 valid, 1 not valid or not there. Every command works\n"
             "without the file; gleantop(1) describes its keys.\n";
    case Command::status:
      return "usage: gleantop status [--max-age HOURS] [--format text|json]\n"
             "Tells for each node (those of glean.toml, else every record here and every\n"
             "node in the store) its log, when it was last imported, by which command and\n"
             "with what result, how far its log was read, its transfers and calls today and\n"
             "what the watch did last for it.\n"
             "  --max-age HOURS  a last import older than this is a fault too\n"
             "  --format F       text (default) or json\n"
             "Exit status 0 when every node is well; 1 when a node's last import failed,\n"
             "there is none, or it is older than --max-age (for cron mail or a monitor).\n";
    case Command::watch:
      return "usage: gleantop watch [--once]\n"
             "Runs in the foreground (for systemd: glean-watch@.service) in the board's\n"
             "directory. Imports every node at the start, then each node whose activity\n"
             "log changed (inotify on the log's directory; a look every [watch] poll\n"
             "seconds where inotify gives no events) once it has been quiet for [watch]\n"
             "quiet seconds (default 2), then writes the bulletins and the site and runs\n"
             "the upload announcements of glean.toml. A failed step is tried again at the\n"
             "next change or after [watch] retry seconds. One line per action and per\n"
             "failure on standard error. SIGTERM or SIGINT: the step in hand is finished,\n"
             "exit status 0. SIGHUP: glean.toml and the records are read again (a wrong\n"
             "glean.toml is refused and the one before kept). Exit status 1 when\n"
             "glean.toml is wrong at the start.\n"
             "  --once           the first pass only (every node imported, every output\n"
             "                   made), then exit: status 0 when all of it went well, else 1\n"
             "                   (the nightly pass, glean-nightly, uses it)\n";
    case Command::uploads:
      return "usage: gleantop uploads --new --mark NAME [options]\n"
             "Writes every upload stored since mark NAME last moved, oldest first, and\n"
             "moves the mark in the store past each one once it was delivered, so each\n"
             "upload is handed on once: a failure or a kill hands on the rest next time.\n"
             "A new mark starts at the newest upload (nothing is written the first time).\n"
             "  --mark NAME      the mark: 1 to 64 of A-Z a-z 0-9 . _ -\n"
             "  --from-start     a new mark starts before the first upload\n"
             "  --format F       json (default: JSON Lines, one object per upload) or text\n"
             "  --exec CMD       run CMD (through /bin/sh -c) for each upload instead, with\n"
             "                   the upload's JSON on its standard input and its fields in\n"
             "                   GLEAN_UPLOAD_ID, _TRANSFER, _DATE, _TIME, _NODE,\n"
             "                   _FIRST_NAME, _LAST_NAME, _FILE; the mark moves when CMD\n"
             "                   exits 0; any other end stops the run (exit status 1)\n"
             "  --timeout S      end a CMD that runs longer than S seconds (default 60);\n"
             "                   it counts as failed\n"
             "  --node NODE...   only these nodes; --with-sysop, --with-local as for show\n"
             "\"id\" is a urn:uuid that stays the same for the upload in every run. Two\n"
             "runs with one mark take turns, so no upload goes to both.\n"
             "To post each new upload to a chat's webhook (curl and jq), from cron:\n"
             "  WEBHOOK_URL=https://... gleantop uploads --new --mark chat \\\n"
             "    --exec /usr/share/glean-roll/examples/post-upload-webhook.sh\n";
    case Command::site:
      return "usage: gleantop site DIR [options]\n"
             "Writes the board's web site into the directory DIR (made when missing):\n"
             "index.html (the lists for today, the last 7 days, this month and all time,\n"
             "the new uploads, charts), one page per list with every period, each node's\n"
             "bulletin and hello screen as HTML, stats.json (every list as show's JSON)\n"
             "and uploads.atom (an Atom feed of the newest uploads). No script and no\n"
             "outside resource. Each file is written beside the old one and renamed into\n"
             "place, the pages after the files they link to; a failure keeps the old site.\n"
             "  --base-url URL   where DIR is published (http:// or https://), for the\n"
             "                   feed's links; default: links relative to the feed\n"
             "  --top N          the places of each list on the index (default 10; the\n"
             "                   list pages show ten times as many)\n"
             "  --as-of DATE     the date taken for today; --with-sysop, --with-local\n"
             "Serve DIR with the web server you have (nginx: location /bbs/ { alias DIR/; })\n"
             "or try it with: python3 -m http.server -d DIR 8080\n";
    case Command::hide:
    case Command::unhide:
    case Command::merge:
    case Command::unmerge:
    case Command::names:
      return "usage: gleantop hide NAME... | unhide NAME... | merge FROM INTO | unmerge FROM |\n"
             "       names\n"
             "Hidden callers are left out of every list and bulletin (as the SysOp is)\n"
             "unless --with-hidden is given; a caller merged FROM one name INTO another\n"
             "counts as INTO, one caller, in every list. A NAME is the caller's first and\n"
             "last name as one argument (\"JOHN SMITH\"), compared as the SysOp names are:\n"
             "A-Z without regard to case, trailing blanks left out. Kept in glean.db and\n"
             "applied whenever a list is made, so they hold for every call and transfer\n"
             "already stored and can be undone. Each command prints the names as they\n"
             "are then; `names` only prints them.\n";
    default: break;
  }
  // Built from list_infos() at each call, so a new list appears in the help without a change here.
  // The descriptions line up at a fixed column: a name of 8 letters gets 7 blanks, and one of 15
  // or more gets a single blank so that it never runs into its description.
  std::string lists;
  for (const ListInfo& list : list_infos())
    lists += "  " + std::string(list.name) +
             std::string(list.name.size() < 15 ? 15 - list.name.size() : 1, ' ') +
             std::string(list.about) + "\n";
  return std::string(kUsage) + "\n" + std::string(kProgramHelp) + lists +
         std::string(kProgramHelpEnd);
}

// An absolute http or https URL without blanks, quotes or angle brackets
// (it is written into the feed's attributes, escaped all the same).
bool valid_base_url(const std::string& url) {
  const bool scheme = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
  if (!scheme || url.size() <= 8) return false;
  // Read as unsigned char so that bytes of 0x80 and up compare as large numbers and not as
  // negative ones. Anything outside printable ASCII is refused, so such characters must come
  // percent-encoded; a backslash is refused as well.
  for (unsigned char c : url)
    if (c <= ' ' || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\') return false;
  return true;
}

// Two dashes and at least one more character. A lone "--" and words with a single dash, such as
// "-5", are therefore operands or values, not options.
bool is_option(const std::string& arg) { return arg.size() > 2 && arg.compare(0, 2, "--") == 0; }

std::optional<int64_t> positive(const std::string& text) {
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "10x" stops before the end, "+5" and an empty text do not
  // parse, and a number too large for int64_t comes back as an error instead of wrapping. 0 and
  // negative numbers parse but are refused by the last test.
  if (ec != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

// The refusal of a node id that is not one, the same wherever one is given.
std::string not_a_node_id(const std::string& text) {
  return "not a node id: " + text + " (" + std::string(kNodeIdText) + ")";
}

// One use only: parse() consumes the words and fills o_ as it goes. The handlers return true when
// an option was taken and false when it was refused, and on false error_ holds the message that
// parse() hands to the caller.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}
  std::variant<Options, UsageError> parse();

 private:
  bool more() const { return at_ < args_.size(); }
  // Does not check the end itself, so each caller asks more() first. The reference points into the
  // caller's vector and stays good while further words are taken.
  const std::string& next() { return args_[at_++]; }
  std::optional<std::string> value(const std::string& option);
  bool option(const std::string& arg);
  bool status_option(const std::string& arg);
  // Returns false so that a handler can record the message and refuse in one statement, return
  // fail(...).
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // A reference, not a copy: the vector has to outlive the parser, as it does in parse_options.
  const std::vector<std::string>& args_;
  size_t at_ = 0;
  Options o_;
  std::string error_;
  // o_.period alone does not tell whether the word was typed, and the clash with --since and
  // --until counts only when it was.
  bool period_given_ = false;
  bool config_given_ = false;
  // Kept apart from the Options because --new changes nothing there; parse() merely insists that
  // uploads was given it.
  bool new_given_ = false;
  // Naming no node and giving --all ask for the same import, so this only serves to refuse --all
  // together with named nodes.
  bool all_nodes_ = false;
};

// The word after an option, unless it looks like an option itself. "--top --add" is thus reported
// as --top lacking a value, not as a bad number. It also means that no value can begin with two
// dashes and more text.
std::optional<std::string> Parser::value(const std::string& option) {
  if (!more() || is_option(args_[at_])) {
    fail(option + " needs a value");
    return std::nullopt;
  }
  return next();
}

// The order of the tests matters. Options without a value come first, since value() below takes
// the next word whatever it is; status and watch branch off before that because they share none of
// the board options. An option that belongs to another command falls through to the end and is
// refused as unknown there.
bool Parser::option(const std::string& arg) {
  const bool boards = o_.command == Command::show || o_.command == Command::bulletin ||
                      o_.command == Command::uploads || o_.command == Command::site;
  if (arg == "--help") {
    // Parsing goes on after --help, so a wrong word later on the line is still reported. Only the
    // checks for missing parts are skipped, in parse().
    o_.help_for = o_.command;
    return true;
  }
  // The assignment is also the result: it sets the flag and returns true, meaning the option was
  // taken. The other switches below do the same.
  if (arg == "--all" && o_.command == Command::import) return all_nodes_ = true;
  if (o_.command == Command::status) return status_option(arg);
  if (o_.command == Command::watch)
    return arg == "--once" ? (o_.once = true) : fail("unknown option " + arg);
  if (!boards) return fail("unknown option " + arg);
  if (o_.command == Command::uploads) {
    if (arg == "--new") return new_given_ = true;
    if (arg == "--from-start") return o_.from_start = true;
  }
  if (arg == "--with-sysop") return o_.with_sysop = true;
  if (arg == "--with-local") return o_.with_local = true;
  if (arg == "--with-hidden") return o_.with_hidden = true;
  if (arg == "--add" && o_.command == Command::bulletin) return o_.add = true;
  if (arg == "--node") {
    // The count from before tells whether this --node brought any id. A test for an empty list
    // would let "--node 007 --node" pass, since the first one had already filled it.
    const size_t before = o_.nodes.size();
    // Takes every word up to the next option, so an operand placed straight after the ids is read
    // as one more id. A list name belongs before --node or after a later option.
    while (more() && !is_option(args_[at_])) {
      if (!is_node_id(args_[at_])) return fail(not_a_node_id(args_[at_]));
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
    // In the conditional, (o_.top = *n, true) stores the number and gives true, while fail() gives
    // false; both arms are bool and the field is written only for a good value.
    return n ? (o_.top = *n, true) : fail("--top needs a whole number of at least 1");
  }
  if (arg == "--format" && o_.command == Command::show) {
    const auto f = find_format(*v);
    return f ? (o_.format = *f, true) : fail("unknown format " + *v + " (text, csv, json)");
  }
  if (arg == "--out" && o_.command == Command::bulletin) {
    if (is_drive_relative(*v))
      return fail("--out " + *v + ": " + drive_relative_problem(*v, "--out "));
    return o_.out_path = *v, true;
  }
  if (o_.command == Command::uploads) {
    if (arg == "--format") {
      const auto f = find_format(*v);
      // find_format knows csv, since show has it, but uploads does not offer it. The test on f
      // comes first so that an unknown word is refused before its value is used.
      return f && f != OutputFormat::csv ? (o_.format = *f, true)
                                         : fail("unknown format " + *v + " (json, text)");
    }
    if (arg == "--mark")
      return valid_mark_name(*v)
                 ? (o_.mark = *v, true)
                 : fail("not a mark name: " + *v + " (1 to 64 of A-Z a-z 0-9 . _ -)");
    if (arg == "--exec") return o_.exec_command = *v, true;
    if (arg == "--timeout") {
      const auto n = positive(*v);
      return n ? (o_.timeout_seconds = *n, true)
               : fail("--timeout needs a whole number of seconds");
    }
  }
  if (arg == "--base-url" && o_.command == Command::site) {
    if (!valid_base_url(*v)) return fail("--base-url needs an http:// or https:// URL: " + *v);
    o_.base_url = *v;
    if (o_.base_url.back() != '/') o_.base_url += '/';
    return true;
  }
  // Picks the field to fill, so the three date options share one parse and one refusal. nullptr
  // means that none of the tests above or here knew the option.
  std::optional<Day>* date = arg == "--since"   ? &o_.since
                             : arg == "--until" ? &o_.until
                             : arg == "--as-of" ? &o_.as_of
                                                : nullptr;
  if (!date) return fail("unknown option " + arg);
  *date = parse_date_argument(*v);
  // A text that is no date leaves the field empty, which is what the test reads. The field is
  // overwritten by each occurrence, so the last --since on the line counts.
  return date->has_value() || fail(arg + ": not a date: " + *v + " (YYYY-MM-DD or MM/DD/YY)");
}

// Both options of status need a value, so it is taken before the name is looked at.
bool Parser::status_option(const std::string& arg) {
  const auto v = value(arg);
  if (!v) return false;
  if (arg == "--format") {
    const auto f = find_format(*v);
    if (!f || *f == OutputFormat::csv) return fail("unknown format " + *v + " (text, json)");
    return o_.format = *f, true;
  }
  if (arg != "--max-age") return fail("unknown option " + arg);
  double hours = 0;
  const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), hours);
  // Fractions are allowed: "1.5" is an hour and a half. Written as !(hours > 0) and not hours <= 0
  // because from_chars also reads "nan", for which every ordering comparison is false; this form
  // refuses it along with 0 and negative numbers.
  if (ec != std::errc() || end != v->data() + v->size() || !(hours > 0))
    return fail("--max-age needs a number of hours above 0");
  return o_.max_age_hours = hours, true;
}

// Works in three steps: the command, then the words after it, then the checks that need the whole
// line. The first error found ends the parse, so a line with several mistakes reports only one.
std::variant<Options, UsageError> Parser::parse() {
  if (!more()) return UsageError{"no command"};
  const std::string& first = next();
  // -h counts only as the first word; later on it has a single dash and is treated as an operand.
  // Nothing after --help or --version in first place is looked at.
  if (first == "--help" || first == "-h") return o_.command = Command::help, o_;
  if (first == "--version") return o_.command = Command::version, o_;
  bool known = false;
  for (const CommandName& c : kCommands)
    if (first == c.name) o_.command = c.command, known = true;
  if (!known) return UsageError{"unknown command " + first};
  // Set before the options are read, so that a --format on the line replaces it.
  if (o_.command == Command::uploads) o_.format = OutputFormat::json;  // JSON Lines
  while (more()) {
    const std::string& arg = next();
    if (is_option(arg)) {
      if (!option(arg)) return UsageError{error_};
      continue;
    }
    // Each branch claims the operand for some commands, and the order decides. The commands that
    // take names must come before the lookup of lists, or a caller called like a list would be
    // taken for one.
    if (o_.command == Command::check_config && !config_given_) {
      o_.config_path = arg;
      config_given_ = true;
    } else if (name_count(o_.command)) {
      o_.names.push_back(arg);
    } else if (o_.command == Command::status) {
      return UsageError{"status takes no " + arg};
    } else if (o_.command == Command::watch) {
      // Refused at once, as for status: neither command has operands, and without these branches
      // the word would be reported as an unknown list.
      return UsageError{"watch takes no " + arg};
    } else if (o_.command == Command::site && o_.site_dir.empty()) {
      // The first operand is the directory. A second finds site_dir filled and drops to the
      // refusal in the next branch.
      o_.site_dir = arg;
    } else if (o_.command == Command::uploads || o_.command == Command::site) {
      return UsageError{std::string(o_.command == Command::site ? "site" : "uploads") +
                        " takes no " + arg};
    } else if (o_.command == Command::import) {
      if (!is_node_id(arg)) return UsageError{not_a_node_id(arg)};
      o_.nodes.push_back(padded_node(arg));
    } else if (o_.command == Command::bulletin && o_.bulletin_node.empty()) {
      // For bulletin the first operand is the node and the later ones are lists. "bulletin 7
      // leechers" stores node 007 and one list; with the words swapped, the list name would be
      // tested as a node id.
      if (!is_node_id(arg)) return UsageError{not_a_node_id(arg)};
      o_.bulletin_node = padded_node(arg);
    } else if (const ListInfo* list = find_list(arg)) {
      // Only show is held to one list. For bulletin they gather in the order typed, and a list
      // named twice is kept twice.
      if (o_.command == Command::show && !o_.lists.empty())
        return UsageError{"show takes one list"};
      o_.lists.push_back(list);
    } else {
      return UsageError{"unknown list " + arg + " (" + list_names() + ")"};
    }
  }
  // Before the checks below, so that "bulletin --help" works without a node or --out.
  if (o_.help_for) return o_;
  // Counted here because the names may be spread between options. The bounds are what lets
  // names_command index the first one or two names without a test of its own.
  if (const NameCount* count = name_count(o_.command))
    if (o_.names.size() < count->least || o_.names.size() > count->most)
      return UsageError{std::string(count->usage)};
  if (all_nodes_ && !o_.nodes.empty()) return UsageError{"import takes nodes or --all, not both"};
  if (o_.command == Command::bulletin) {
    if (o_.bulletin_node.empty()) return UsageError{"bulletin needs a node"};
    if (o_.out_path.empty()) return UsageError{"bulletin needs --out PATH"};
  }
  if (o_.command == Command::uploads) {
    if (!new_given_) return UsageError{"uploads needs --new"};
    if (o_.mark.empty()) return UsageError{"uploads needs --mark NAME"};
    // Only text can clash with a command. json is already the default for uploads, so "--format
    // json --exec CMD" cannot be told from plain --exec and passes.
    if (o_.format == OutputFormat::text && !o_.exec_command.empty())
      return UsageError{"--format and --exec exclude each other"};
  }
  if (o_.command == Command::site && o_.site_dir.empty())
    return UsageError{"site needs a directory"};
  if ((o_.since || o_.until) && period_given_)
    return UsageError{"--period and --since/--until exclude each other"};
  // --until is today (--as-of) when not given.
  if (o_.since && *o_.since > o_.until.value_or(o_.as_of.value_or(local_today())))
    return UsageError{"--since " + iso_date(*o_.since) + " is after " +
                      (o_.until ? "--until " + iso_date(*o_.until) : std::string("today"))};
  // Filled in last, so that an empty list could still mean "none named" while the words were read.
  // It needs list_infos() to have at least one entry, and the Options keep pointers into that
  // table rather than copies, so it has to outlive them.
  if (o_.lists.empty()) o_.lists.push_back(&list_infos().front());
  return o_;
}

}  // namespace

// The parser lives for this call only; what it returns holds its own strings and does not depend
// on args.
std::variant<Options, UsageError> parse_options(const std::vector<std::string>& args) {
  return Parser(args).parse();
}

std::string help_text(std::optional<Command> command) {
  // Without a command it asks for the help of Command::help, which has no case in help_of and so
  // yields the general text.
  return command ? help_of(*command) : help_of(Command::help);
}

std::string usage_text() { return std::string(kUsage); }

}  // namespace glean
