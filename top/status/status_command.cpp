/*
 * Prints how each node is doing, as text or as one JSON object, and returns 1 when the
 * configuration cannot be read or a node has a fault. status_command opens the store, takes the
 * nodes from the configuration or else from known_nodes, and has node_statuses fill in a
 * NodeStatus for each. text_node and json_node only format that; the verdict is its fault field,
 * empty for a node that is well.
 */
#include "top/status/status_command.h"

#include <ctime>
#include <ostream>

#include "common/glyphs/glyphs.h"
#include "top/civil_date.h"
#include "top/config/glean_config.h"
#include "top/schema.h"
#include "top/status/node_status.h"
#include "top/store_file.h"

namespace glean {
namespace {

// A stored DOS path as the sysop typed it: without the blanks that pad each
// component in the record.
std::string dos_path_text(std::string_view stored) {
  std::string out;
  for (char c : stored) {
    // Only blanks right before a backslash or at the end go: "C:\BBS  \MY LOG " becomes "C:\BBS\MY
    // LOG".
    if (c == '\\')
      while (!out.empty() && out.back() == ' ') out.pop_back();
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The conversion comes before the quoting, so that json_string is given UTF-8 and not the CP437
// bytes of the store.
std::string json_text(std::string_view cp437) { return json_string(cp437_to_utf8(cp437)); }

template <typename T>
std::string json_or_null(const std::optional<T>& value) {
  // An unset number is null, so a log of 0 bytes can be told from one that is not there.
  return value ? std::to_string(*value) : "null";
}

std::string json_node(const NodeStatus& s) {
  std::string j = "{\"node\": " + json_text(s.node);
  // Empty text in a NodeStatus means there is no value, and goes out as null rather than "".
  j += ", \"log\": " + (s.log_dos_path.empty() ? "null" : json_text(dos_path_text(s.log_dos_path)));
  j += ", \"log_path\": " + (s.log_path.empty() ? "null" : json_text(s.log_path));
  j += ", \"record_problem\": " + (s.record_problem.empty() ? "null" : json_text(s.record_problem));
  if (const auto& r = s.last_import)
    j += ", \"last_import\": {\"started\": " + json_text(r->started) +
         ", \"finished\": " + json_text(r->finished) + ", \"by\": " + json_text(r->by) +
         ", \"ok\": " + (r->problem.empty() ? "true" : "false") +
         ", \"added\": " + std::to_string(r->added) +
         ", \"problem\": " + (r->problem.empty() ? "null" : json_text(r->problem)) + "}";
  else
    j += ", \"last_import\": null";
  j += ", \"read_to\": " + json_or_null(s.read_to) + ", \"log_size\": " + json_or_null(s.log_size);
  j += ", \"transfers_today\": " + std::to_string(s.transfers_today);
  j += ", \"calls_today\": " + std::to_string(s.calls_today);
  if (const auto& w = s.watch)
    j += ", \"watch\": {\"at\": " + json_text(w->at) + ", \"action\": " + json_text(w->action) +
         ", \"ok\": " + (w->ok ? "true" : "false") + "}";
  else
    j += ", \"watch\": null";
  // Both keys come from the same text, so ok is true exactly when fault is null.
  j += ", \"ok\": " + std::string(s.fault.empty() ? "true" : "false");
  j += ", \"fault\": " + (s.fault.empty() ? "null" : json_text(s.fault)) + "}";
  return j;
}

std::string transfers_text(int64_t n) {
  return std::to_string(n) + (n == 1 ? " transfer" : " transfers");
}

// Values from the records and the store are CP437: UTF-8 for the terminal,
// controls as the PC's glyphs.
std::string text_node(const NodeStatus& s) {
  const auto u = [](std::string_view cp437) { return cp437_to_utf8(cp437); };
  // The fault needs no conversion: fault_of makes it from ASCII text alone.
  std::string t = "node " + u(s.node) + ": " + (s.fault.empty() ? "well" : s.fault) + "\n";
  if (!s.record_problem.empty())
    t += "  record: " + u(s.record_problem) + "\n";
  else
    t += "  log: " + u(dos_path_text(s.log_dos_path)) +
         "\n  file: " + (s.log_path.empty() ? "none" : u(s.log_path)) +
         (s.log_size ? "" : ", not there now") + "\n";
  if (const auto& r = s.last_import)
    t += "  last import: " + u(r->finished) + " by " + u(r->by) + ": " +
         (r->problem.empty() ? transfers_text(r->added) + " added" : "failed: " + u(r->problem)) +
         "\n";
  else
    t += "  last import: none\n";
  // With read_to 500 and log_size 800 this says "read: 500 bytes of 800"; without a log size the
  // last part is left out.
  if (s.read_to)
    t += "  read: " + std::to_string(*s.read_to) + " bytes" +
         (s.log_size ? " of " + std::to_string(*s.log_size) : "") + "\n";
  t += "  today: " + transfers_text(s.transfers_today) + ", " + std::to_string(s.calls_today) +
       (s.calls_today == 1 ? " call\n" : " calls\n");
  if (const auto& w = s.watch) t += "  watch: " + u(w->at) + ": " + u(w->action) + "\n";
  return t;
}

}  // namespace

int status_command(const StatusOptions& options, std::ostream& out, std::ostream& err) {
  const std::unique_ptr<Database> store = open_existing_store();
  Database& db = *store;
  int status = 0;
  // A configuration that cannot be read is told and sets the status, but the report still goes on,
  // with the nodes known_nodes finds.
  const auto config = read_config(kConfigName);
  if (const auto* e = std::get_if<ConfigError>(&config)) {
    err << "gleantop: " << e->message << "\n";
    status = 1;
  }
  StatusQuery q;
  // Null after a ConfigError; nodes_named is then false, which keeps c->nodes below from being
  // reached.
  const Config* c = std::get_if<Config>(&config);
  q.nodes_named = c && !c->all_nodes;
  q.nodes = q.nodes_named ? c->nodes : known_nodes(db);
  q.max_age_hours = options.max_age_hours;
  // The day is the local one, for today's counts, while now_s is in UTC like the finish times its
  // age check compares it with.
  q.today = local_today();
  q.now_s = static_cast<int64_t>(std::time(nullptr));
  const std::vector<NodeStatus> nodes = node_statuses(db, q);
  for (const NodeStatus& s : nodes)
    if (!s.fault.empty()) status = 1;
  if (options.format == OutputFormat::json) {
    // The overall ok follows the exit status, so a configuration error makes it false even when
    // every node listed is well.
    out << "{\"as_of\": " << json_string(utc_now()) << ", \"ok\": " << (status ? "false" : "true")
        << ", \"nodes\": [";
    for (size_t i = 0; i < nodes.size(); ++i) out << (i ? ", " : "") << json_node(nodes[i]);
    out << "]}\n";
  } else {
    if (nodes.empty()) out << "no nodes: no GLEANSET.nnn here and none imported\n", status = 1;
    for (const NodeStatus& s : nodes) out << text_node(s);
  }
  return status;
}

}  // namespace glean
