#include "top/gleantop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <variant>

#include "common/dos/dos_path.h"
#include "common/dos/dos_text.h"
#include "common/dos/fixed_text.h"
#include "common/process/exit_status.h"
#include "common/record/node_config.h"
#include "common/record/run_files.h"
#include "top/board_cover.h"
#include "top/board_output.h"
#include "top/bulletin.h"
#include "top/config/check_config.h"
#include "top/importer.h"
#include "top/lists.h"
#include "top/name_rules.h"
#include "top/names_command.h"
#include "top/options.h"
#include "top/schema.h"
#include "top/status/import_runs.h"
#include "top/status/status_command.h"
#include "top/sysop_names.h"
#include "top/tally_counts.h"

namespace glean {
namespace {

constexpr int kFailed = status_code(ExitStatus::failed);
constexpr int kUsage = status_code(ExitStatus::usage);

int import_nodes(const Options& o, std::ostream& out, std::ostream& err) {
  Database db(kStoreName, /*create=*/true, kBusyTimeoutMs);
  open_store(db);
  int status = 0;
  for (const std::string& node : o.nodes) {
    ImportResult r;
    try {
      r = import_recorded(db, node, "import");
    } catch (const StoreError& e) {
      // That node's run is rolled back; the others are still tried.
      err << "gleantop: node " << node << ": " << e.what() << "\n";
      status = kFailed;
      continue;
    }
    if (!r.ok()) {
      err << "gleantop: node " << node << ": " << r.problem << "\n";
      status = kFailed;
    }
    // Once per log and run: the calls are stored as logged all the same.
    if (!r.clock_note.empty()) err << "gleantop: node " << node << ": " << r.clock_note << "\n";
    if (r.unchanged)
      out << "node " << node << ": nothing new\n";
    else if (r.ok() || r.added > 0 || r.calls_added > 0)
      out << "node " << node << ": " << r.added << (r.added == 1 ? " transfer" : " transfers")
          << " and " << r.calls_added << (r.calls_added == 1 ? " call" : " calls") << " added"
          << (r.new_log ? " (a new log)" : "") << "\n";
  }
  return status;
}

// What the file open as `fd` is, when it is one of the files the boards come
// from: the store, the node's record or activity log, the import file.
std::string own_file_named(int fd, const NodeConfig& config, std::string_view node) {
  const std::optional<FileId> out = file_id(fd);
  if (!out) return {};
  const std::string store(kStoreName);
  const std::pair<std::string, std::string> own[] = {
      {store, "the store"},
      {store + "-wal", "the store's log"},
      {store + "-shm", "the store's index"},
      {find_in_current_dir(node_config_file_name(node)), "the node record"},
      {find_in_current_dir(kImportFileName), "the import file"},
      {resolve_dos_path(activity_log_dos_path(config, node)).path, "the activity log"},
  };
  for (const auto& [path, what] : own)
    if (!path.empty() && file_id(path) == out) return what;
  return {};
}

// The store for reading: it must exist (a board is never made of nothing).
void open_existing_store(Database*& db, std::unique_ptr<Database>& holder) {
  if (access(kStoreName, F_OK) != 0)
    throw StoreError(std::string(kStoreName) + ": " + std::strerror(errno) +
                     " (run gleantop import first)");
  holder = std::make_unique<Database>(kStoreName, /*create=*/false, kBusyTimeoutMs);
  db = holder.get();
  open_store(*db);
}

// The period asked for: --since/--until, or a named period.
Period asked_period(const Options& o, Database& db, Day today) {
  if (!o.since && !o.until) return *named_period(o.period, today);
  const Day to = o.until.value_or(today);
  if (o.since) return date_range(*o.since, to);
  const std::optional<StoredDays> days = stored_days(db);
  return date_range(days && days->first < to ? days->first : to, to);
}

BoardQuery board_query(const Options& o, Database& db, Day today) {
  BoardQuery q;
  q.period = asked_period(o, db, today);
  q.top = o.top;
  q.nodes = o.nodes;
  q.with_sysop = o.with_sysop;
  q.with_local = o.with_local;
  if (!o.with_sysop) q.sysops = sysop_names();
  q.names = stored_name_rules(db);
  q.with_hidden = o.with_hidden;
  return q;
}

int show(const Options& o, std::ostream& out) {
  std::unique_ptr<Database> holder;
  Database* db = nullptr;
  open_existing_store(db, holder);
  const Day today = o.as_of.value_or(local_today());
  const ListInfo& list = *o.lists.front();
  const BoardQuery q = board_query(o, *db, today);
  const std::vector<ListRow> rows = list.rows(*db, list, q);
  out << format_board(list, rows, board_cover(*db, q, today), o.format);
  return 0;
}

int bulletin(const Options& o, std::ostream& err) {
  NodeConfig config{};
  if (const std::string problem = read_node_record(o.bulletin_node, config); !problem.empty()) {
    err << "gleantop: " << problem << "\n";
    return kFailed;
  }
  std::unique_ptr<Database> holder;
  Database* db = nullptr;
  open_existing_store(db, holder);
  const Day today = o.as_of.value_or(local_today());
  const BoardQuery q = board_query(o, *db, today);
  std::vector<BulletinList> lists;
  for (const ListInfo* list : o.lists) lists.push_back({list, list->rows(*db, *list, q)});
  const std::string text = build_bulletin(config, lists, period_label(q.period), board_date(today));

  const HostPath path = resolve_dos_path(o.out_path);
  const std::string name = path.ok() ? path.path : o.out_path;
  // Opened without truncating: a path that names a file the boards are made
  // of is found out before anything of it is lost.
  UniqueFd fd(open_dos_path(path, O_WRONLY | O_CREAT | O_CLOEXEC | (o.add ? O_APPEND : 0)));
  if (!fd.is_open()) {
    err << "gleantop: " << name << ": cannot open: " << open_error_text(path, errno) << "\n";
    return kFailed;
  }
  if (const std::string own = own_file_named(fd.get(), config, o.bulletin_node); !own.empty()) {
    err << "gleantop: " << name << ": not written: it is " << own << "\n";
    return kFailed;
  }
  if (!o.add && ftruncate(fd.get(), 0) != 0 && errno != EINVAL) {
    err << "gleantop: " << name << ": cannot empty: " << std::strerror(errno) << "\n";
    return kFailed;
  }
  DosLineWriter writer(std::move(fd), name);
  writer.write(text);
  if (!writer.close()) {
    err << "gleantop: " << name << ": cannot write: " << std::strerror(writer.error()) << "\n";
    return kFailed;
  }
  return 0;
}

}  // namespace

int run_gleantop(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto parsed = parse_options(args);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    err << "gleantop: " << usage->message << "\n" << usage_text();
    return kUsage;
  }
  const Options& o = std::get<Options>(parsed);
  if (o.help_for || o.command == Command::help) {
    out << help_text(o.help_for);
    return 0;
  }
  try {
    switch (o.command) {
      case Command::version: out << "gleantop (Glean Roll) " << GLEAN_VERSION << "\n"; return 0;
      case Command::import: return import_nodes(o, out, err);
      case Command::show: return show(o, out);
      case Command::bulletin: return bulletin(o, err);
      case Command::check_config: return check_config(o.config_path, out, err);
      case Command::status: return status_command({o.max_age_hours, o.format}, out, err);
      case Command::hide:
      case Command::unhide:
      case Command::merge:
      case Command::unmerge:
      case Command::names: return names_command(o, out, err);
      case Command::help: break;
    }
  } catch (const StoreError& e) {
    err << "gleantop: " << e.what() << "\n";
    return kFailed;
  }
  return 0;
}

}  // namespace glean
