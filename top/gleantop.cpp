#include "top/gleantop.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <variant>

#include "common/dos/dos_path.h"
#include "common/dos/dos_text.h"
#include "common/dos/fixed_text.h"
#include "common/dos/replacement_file.h"
#include "common/process/console_text.h"
#include "common/process/exit_status.h"
#include "common/process/signals.h"
#include "common/record/node_config.h"
#include "common/record/node_records.h"
#include "common/record/run_files.h"
#include "top/board_cover.h"
#include "top/board_output.h"
#include "top/bulletin.h"
#include "top/call_lists.h"
#include "top/call_recovery.h"
#include "top/config/check_config.h"
#include "top/importer.h"
#include "top/lists.h"
#include "top/name_rules.h"
#include "top/names_command.h"
#include "top/new_uploads.h"
#include "top/options.h"
#include "top/own_files.h"
#include "top/schema.h"
#include "top/site.h"
#include "top/status/import_runs.h"
#include "top/status/status_command.h"
#include "top/store_file.h"
#include "top/sysop_names.h"
#include "top/tally_counts.h"
#include "top/watch/watch_loop.h"

namespace glean {
namespace {

constexpr int kFailed = status_code(ExitStatus::failed);
constexpr int kUsage = status_code(ExitStatus::usage);

// A line for the sysop's terminal: bytes from records, logs and the store
// that a terminal could take as controls are shown as '?', as gleanrol shows
// them, and a value cannot start a line of its own.
void say(std::ostream& stream, std::string_view text) {
  stream << safe_console_text(one_line(text), console_encoding_from_environment()) << "\n";
}
void tell(std::ostream& err, std::string_view text) { say(err, "gleantop: " + std::string(text)); }

// A signal that ends the program: the store rolled back what it had begun.
struct Stopped {
  int signal;
  std::string what;  // what was left undone
};
void stop_if_signalled(std::string what) {
  if (const int sig = pending_signal()) throw Stopped{sig, std::move(what)};
}

std::vector<std::string> nodes_to_import(const Options& o) {
  return o.nodes.empty() ? node_records_here() : o.nodes;
}

int import_nodes(const Options& o, std::ostream& out, std::ostream& err) {
  const std::vector<std::string> nodes = nodes_to_import(o);
  if (nodes.empty()) {
    tell(err, "no node records (GLEANSET.nnn) here: run gleanset in this directory first");
    return kFailed;
  }
  Database db(kStoreName, /*create=*/true, kBusyTimeoutMs);
  db.stop_when(signal_pending);
  open_store(db, [&err] {
    tell(err, std::string(kStoreName) +
                  ": another gleantop is upgrading the store to this version; waiting for it");
    err.flush();
  });
  int status = 0;
  for (const std::string& node : nodes) {
    stop_if_signalled("node " + node + " and those after it not imported");
    ImportResult r;
    try {
      r = import_recorded(db, node, "import");
    } catch (const StoreError& e) {
      // An interrupted statement: the signal is the reason.
      stop_if_signalled("node " + node + " not imported (rolled back)");
      // That node's run is rolled back; the others are still tried.
      tell(err, "node " + node + ": " + e.what());
      status = kFailed;
      continue;
    }
    if (!r.ok()) {
      tell(err, "node " + node + ": " + r.problem());
      status = kFailed;
    }
    // Once per log and run: the calls are stored as logged all the same.
    if (!r.clock_note.empty()) tell(err, "node " + node + ": " + r.clock_note);
    if (r.unchanged)
      say(out, "node " + node + ": nothing new");
    else if (r.ok() || r.added > 0 || r.calls_added > 0)
      say(out, "node " + node + ": " + std::to_string(r.added) +
                   (r.added == 1 ? " transfer" : " transfers") + " and " +
                   std::to_string(r.calls_added) + (r.calls_added == 1 ? " call" : " calls") +
                   " added" + (r.new_log ? " (a new log)" : ""));
  }
  return status;
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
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

// --node names only nodes the store has read: a node never imported is a
// mistyped id or a forgotten import, not an empty board.
void check_known_nodes(Database& db, const Options& o) {
  if (!o.node_filter) return;
  const std::vector<std::string> known = stored_nodes(db);
  for (const std::string& node : o.nodes)
    if (std::find(known.begin(), known.end(), node) == known.end())
      throw StoreError({db.path(), "node " + node + " was never imported", 0,
                        "the store has " + (known.empty() ? std::string("no nodes yet")
                                                          : "nodes " + joined(known))});
}

int show(const Options& o, std::ostream& out) {
  const std::unique_ptr<Database> db = open_existing_store();
  check_known_nodes(*db, o);
  const Day today = o.as_of.value_or(local_today());
  const ListInfo& list = *o.lists.front();
  const BoardQuery q = board_query(o, *db, today);
  const std::vector<ListRow> rows = list.rows(*db, list, q);
  BoardCover cover = board_cover(*db, q, today);
  if (is_call_list(list))
    if (const std::optional<Day> known = calls_known_from(*db))
      if (!q.period.from || *q.period.from < *known) cover.calls_known_from = known;
  out << format_board(list, rows, cover, o.format);
  return 0;
}

// The bulletin's bytes into `path`: beside the old copy and renamed into
// place when whole, or appended to it (--add); `name` names it in messages.
Status write_bulletin(const std::string& path, const std::string& name, const std::string& text,
                      bool add) {
  std::optional<ReplacementFile> replacement;
  UniqueFd fd;
  if (add) {
    fd = UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
  } else {
    replacement.emplace(path);
    fd = replacement->writer_fd();
  }
  if (!fd.is_open()) {
    const int error = replacement && replacement->error() ? replacement->error() : errno;
    return Failure{path, "cannot open", error};
  }
  DosLineWriter writer(std::move(fd), path);
  writer.stop_when(signal_pending);
  writer.write(text);
  if (!writer.close()) return Failure{path, "cannot write", writer.error()};
  // A signal taken while the text was written: the old bulletin stays (the
  // new file goes with the replacement); commit() looks again after its sync.
  if (replacement && !replacement->in_place())
    stop_if_signalled(name + " not written (the old bulletin is kept)");
  if (replacement)
    if (const int e = replacement->commit(/*sync=*/true, signal_pending))
      return Failure{path, "cannot put in place", e};
  return {};
}

int bulletin(const Options& o, std::ostream& out, std::ostream& err) {
  NodeConfig config{};
  if (const Status read = read_node_record(o.bulletin_node, config); !read) {
    tell(err, read.failure().message());
    return kFailed;
  }
  std::unique_ptr<Database> db = open_existing_store();
  check_known_nodes(*db, o);
  // Looked up with the store open, so that its WAL and index exist and are
  // found whatever the letter case given.
  const HostPath path = resolve_dos_path(o.out_path);
  const std::string name = path.ok() ? path.path : o.out_path;
  if (!path.ok() || path.path.empty()) {
    tell(err, name + ": cannot open: " + open_error_text(path, ENOENT));
    return kFailed;
  }
  // The file that is written is the one a link names: that one is compared.
  const std::string target = followed_links(path.path);
  const std::vector<RunFile> own = board_files(*db, target);
  for (const std::string& p : {path.path, target})
    if (const RunFile* f = run_file_at(p, own)) {
      tell(err, name + ": not written: it is " + std::string(role_text(f->role)) + " " + f->name);
      return kFailed;
    }
  const Day today = o.as_of.value_or(local_today());
  const BoardQuery q = board_query(o, *db, today);
  std::vector<BulletinList> lists;
  std::vector<std::string> list_names;
  for (const ListInfo* list : o.lists) {
    lists.push_back({list, list->rows(*db, *list, q)});
    list_names.emplace_back(list->name);
  }
  std::string text = build_bulletin(config, lists, period_label(q.period), board_date(today));
  const size_t pages = bulletin_pages(lists);
  // The store closed and the rows freed before the write (both can take a
  // while), so that the last look for a signal below is the run's last step.
  db.reset();
  lists = {};
  stop_if_signalled(name + " not written");
  const Status written = write_bulletin(target, name, text, o.add);
  text = {};
  if (!written) {
    stop_if_signalled(name +
                      (o.add ? ": pages not added" : " not written (the old bulletin is kept)"));
    Failure failure = written.failure();
    failure.file = name;  // as the sysop named it
    tell(err, failure.message());
    return kFailed;
  }
  const std::string done = name + ": " + std::to_string(pages) + (pages == 1 ? " page" : " pages") +
                           (o.add ? " added (" : " written (") + joined(list_names) + ")";
  // Taken after the new bulletin took its place (or its pages were added):
  // it is whole and stays, and the run still ends as a signalled one.
  stop_if_signalled(done + " before the signal was taken");
  say(out, done);
  return 0;
}

int new_uploads(const Options& o, std::ostream& out, std::ostream& err) {
  const std::unique_ptr<Database> db = open_existing_store();
  NewUploadsRequest r;
  r.mark = o.mark;
  r.from_start = o.from_start;
  r.text = o.format == OutputFormat::text;
  r.command = o.exec_command;
  r.timeout_seconds = static_cast<int>(std::min<int64_t>(o.timeout_seconds, 1 << 20));
  r.nodes = o.nodes;
  r.with_sysop = o.with_sysop;
  r.with_local = o.with_local;
  if (!o.with_sysop) r.sysops = make_sysop_set(sysop_names());
  const int status = hand_on_new_uploads(*db, r, out, err);
  // A signal ended the command being run: the run stops as a signalled one.
  stop_if_signalled("mark " + o.mark + " stays before the upload being handed on");
  return status;
}

int site(const Options& o, std::ostream& out, std::ostream& err) {
  const std::unique_ptr<Database> db = open_existing_store();
  SiteRequest r;
  r.dir = o.site_dir;
  r.base_url = o.base_url;
  r.top = o.top;
  r.today = o.as_of.value_or(local_today());
  if (!o.as_of) r.as_of_time = local_time_of_day();
  r.with_sysop = o.with_sysop;
  r.with_local = o.with_local;
  if (!o.with_sysop) r.sysops = sysop_names();
  const SiteResult result = write_site(*db, r);
  for (const std::string& note : result.notes) tell(err, note);
  if (!result.ok()) {
    tell(err, result.failure->message() + " (the site was left as it was)");
    return kFailed;
  }
  say(out, o.site_dir + ": " + std::to_string(result.files) + " files written");
  return 0;
}

int run_chosen_command(const Options& o, std::ostream& out, std::ostream& err) {
  switch (o.command) {
    case Command::version: out << "gleantop (Glean Roll) " << GLEAN_VERSION << "\n"; return 0;
    case Command::import: return import_nodes(o, out, err);
    case Command::show: return show(o, out);
    case Command::bulletin: return bulletin(o, out, err);
    case Command::check_config: return check_config(o.config_path, out, err);
    case Command::status: return status_command({o.max_age_hours, o.format}, out, err);
    case Command::watch: return watch_command(o.once, err);
    case Command::hide:
    case Command::unhide:
    case Command::merge:
    case Command::unmerge:
    case Command::names: return names_command(o, out, err);
    case Command::uploads: return new_uploads(o, out, err);
    case Command::site: return site(o, out, err);
    case Command::help: break;
  }
  return 0;
}

std::string_view signal_name(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
  }
  return "a signal";
}

}  // namespace

int run_gleantop(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto parsed = parse_options(args);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    tell(err, usage->message);
    err << usage_text();
    return kUsage;
  }
  const Options& o = std::get<Options>(parsed);
  if (o.help_for || o.command == Command::help) {
    out << help_text(o.help_for);
    return 0;
  }
  try {
    return run_chosen_command(o, out, err);
  } catch (const Stopped& s) {
    tell(err, "stopped by " + std::string(signal_name(s.signal)) + ": " + s.what);
    return signal_status(s.signal);
  } catch (const StoreError& e) {
    // A statement or a wait that the signal interrupted.
    if (const int sig = pending_signal()) {
      tell(err, "stopped by " + std::string(signal_name(sig)));
      return signal_status(sig);
    }
    tell(err, e.what());
    return kFailed;
  }
}

}  // namespace glean
