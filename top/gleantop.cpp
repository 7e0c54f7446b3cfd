#include "top/gleantop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <ostream>
#include <variant>

#include "common/dos/dos_path.h"
#include "common/dos/dos_text.h"
#include "common/dos/fixed_text.h"
#include "common/dos/replacement_file.h"
#include "common/page_look/page_look.h"
#include "common/process/console_text.h"
#include "common/process/signals.h"
#include "common/record/node_config.h"
#include "common/record/node_records.h"
#include "common/record/run_files.h"
#include "top/board_output.h"
#include "top/bulletin.h"
#include "top/importer.h"
#include "top/leader_board.h"
#include "top/options.h"
#include "top/own_files.h"
#include "top/schema.h"
#include "top/sysop_names.h"

namespace glean {
namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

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
  open_store(db);
  int status = 0;
  for (const std::string& node : nodes) {
    stop_if_signalled("node " + node + " and those after it not imported");
    ImportResult r;
    try {
      r = import_node(db, node);
    } catch (const StoreError& e) {
      // An interrupted statement: the signal is the reason.
      stop_if_signalled("node " + node + " not imported (rolled back)");
      // That node's run is rolled back; the others are still tried.
      tell(err, "node " + node + ": " + e.what());
      status = kFailed;
      continue;
    }
    if (!r.ok()) {
      tell(err, "node " + node + ": " + r.problem);
      status = kFailed;
    }
    if (r.unchanged)
      say(out, "node " + node + ": nothing new");
    else if (r.ok() || r.added > 0)
      say(out, "node " + node + ": " + std::to_string(r.added) +
                   (r.added == 1 ? " transfer" : " transfers") + " added" +
                   (r.new_log ? " (a new log)" : ""));
  }
  return status;
}

// The store for reading: it must exist (a board is never made of nothing).
std::unique_ptr<Database> open_existing_store() {
  if (access(kStoreName, F_OK) != 0)
    throw StoreError(std::string(kStoreName) + ": " + std::strerror(errno) +
                     " (run gleantop import first)");
  auto db = std::make_unique<Database>(kStoreName, /*create=*/false, kBusyTimeoutMs);
  db->stop_when(signal_pending);
  open_store(*db);
  return db;
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// --node names only nodes the store has read: a node never imported is a
// mistyped id or a forgotten import, not an empty board.
void check_known_nodes(Database& db, const Options& o) {
  if (!o.node_filter) return;
  std::vector<std::string> known;
  Statement q(db, "SELECT DISTINCT node FROM logs ORDER BY node");
  while (q.step()) known.emplace_back(q.text(0));
  for (const std::string& node : o.nodes)
    if (std::find(known.begin(), known.end(), node) == known.end())
      throw StoreError(db.path() + ": node " + node + " was never imported (the store has " +
                       (known.empty() ? std::string("no nodes yet") : "nodes " + joined(known)) +
                       ")");
}

BoardQuery board_query(const Options& o, ListKind kind, Day today) {
  BoardQuery q;
  q.kind = kind;
  q.period =
      o.since ? date_range(*o.since, o.until.value_or(today)) : *named_period(o.period, today);
  q.top = o.top;
  q.nodes = o.nodes;
  q.with_sysop = o.with_sysop;
  q.with_local = o.with_local;
  if (!o.with_sysop) q.sysops = sysop_names();
  return q;
}

int show(const Options& o, std::ostream& out) {
  const std::unique_ptr<Database> db = open_existing_store();
  check_known_nodes(*db, o);
  const Day today = o.as_of.value_or(local_today());
  const ListKind kind = o.lists.front();
  const std::vector<BoardRow> rows = query_board(*db, board_query(o, kind, today));
  out << format_board(list_info(kind), rows, o.format);
  return 0;
}

// The pages of a list in a bulletin: a page of detail lines per
// kPageDetailLines rows, and one for a list without rows.
size_t bulletin_pages(const std::vector<BulletinList>& lists) {
  size_t pages = 0;
  for (const BulletinList& list : lists)
    pages += std::max<size_t>(1, (list.rows.size() + kPageDetailLines - 1) / kPageDetailLines);
  return pages;
}

// The bulletin's bytes into `path`: beside the old copy and renamed into
// place when whole, or appended to it (--add). Empty, or the problem.
std::string write_bulletin(const std::string& path, const std::string& text, bool add) {
  std::optional<ReplacementFile> replacement;
  UniqueFd fd;
  if (add) {
    fd = UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
  } else {
    replacement.emplace(path);
    fd = replacement->writer_fd();
  }
  if (!fd.is_open())
    return "cannot open: " +
           std::string(std::strerror(replacement && replacement->error() ? replacement->error() : errno));
  DosLineWriter writer(std::move(fd), path);
  writer.stop_when(signal_pending);
  writer.write(text);
  if (!writer.close()) return "cannot write: " + std::string(std::strerror(writer.error()));
  if (replacement)
    if (const int e = replacement->commit()) return "cannot put in place: " + std::string(std::strerror(e));
  return {};
}

int bulletin(const Options& o, std::ostream& out, std::ostream& err) {
  NodeConfig config{};
  if (const std::string problem = read_node_record(o.bulletin_node, config); !problem.empty()) {
    tell(err, problem);
    return kFailed;
  }
  const std::unique_ptr<Database> db = open_existing_store();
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
  const std::vector<RunFile> own = board_files(*db);
  for (const std::string& p : {path.path, target})
    if (const RunFile* f = run_file_at(p, own)) {
      tell(err, name + ": not written: it is " + std::string(role_text(f->role)) + " " + f->name);
      return kFailed;
    }
  const Day today = o.as_of.value_or(local_today());
  std::vector<BulletinList> lists;
  std::vector<std::string> list_names;
  std::string period;
  for (ListKind kind : o.lists) {
    const BoardQuery q = board_query(o, kind, today);
    period = q.period.label;
    lists.push_back({kind, query_board(*db, q)});
    list_names.emplace_back(list_info(kind).name);
  }
  const std::string text = build_bulletin(config, lists, period, board_date(today));
  stop_if_signalled(name + " not written");
  if (const std::string problem = write_bulletin(target, text, o.add); !problem.empty()) {
    stop_if_signalled(name + " not written");
    tell(err, name + ": " + problem);
    return kFailed;
  }
  const size_t pages = bulletin_pages(lists);
  say(out, name + ": " + std::to_string(pages) + (pages == 1 ? " page" : " pages") +
               (o.add ? " added (" : " written (") + joined(list_names) + ")");
  return 0;
}

int run_command(const Options& o, std::ostream& out, std::ostream& err) {
  switch (o.command) {
    case Command::version: out << "gleantop (Glean Roll) " << GLEAN_VERSION << "\n"; return 0;
    case Command::import: return import_nodes(o, out, err);
    case Command::show: return show(o, out);
    case Command::bulletin: return bulletin(o, out, err);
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
    return run_command(o, out, err);
  } catch (const Stopped& s) {
    tell(err, "stopped by " + std::string(signal_name(s.signal)) + ": " + s.what);
    return 128 + s.signal;
  } catch (const StoreError& e) {
    // A statement or a wait that the signal interrupted.
    if (const int sig = pending_signal()) {
      tell(err, "stopped by " + std::string(signal_name(sig)));
      return 128 + sig;
    }
    tell(err, e.what());
    return kFailed;
  }
}

}  // namespace glean
