/*
 * Turns TOML text into a Config, or into a ConfigError that names one line. read_config() loads
 * the file and hands its text to parse_config(), which lets toml++ check the syntax and then runs
 * a Reader over the root table. Reader::keys() pairs each key found with the function that checks
 * its value, and the readers of the inner tables call it again for their own keys. Settings gather
 * in c_ and the message in error_; a false return goes straight up, so a half-filled Config is not
 * handed out.
 */
#include "top/config/glean_config.h"

#include <sys/stat.h>
#include <toml++/toml.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/record/node_records.h"
#include "top/lists.h"

namespace glean {
namespace {

// The periods a bulletin may name. The message in bulletin() spells out the same six, so a change
// here needs one there too.
constexpr std::string_view kPeriods[] = {"today", "yesterday", "week", "month", "year", "all"};

std::string list_names() {
  std::string names;
  for (const ListInfo& l : list_infos()) names += (names.empty() ? "" : ", ") + std::string(l.name);
  return names;
}

// Reads one file's tables into a Config; the first fault found is kept with
// the line it is on, the key's full name and what the key takes.
class Reader {
 public:
  Reader(const toml::table& root, const std::string& name) : root_(root), name_(name) {}
  std::variant<Config, ConfigError> read();

 private:
  using KeyReader = std::function<bool(const toml::node&, const std::string& key)>;
  // A key's name and the check of its value. `name` is only a view, so it must point at text that
  // outlives the keys() call, as the string literals here do.
  struct Key {
    std::string_view name;
    KeyReader read;
  };

  // Returns false in either case, so a check can end with `return fail(...)`. A message already
  // kept is not replaced. The line is that of the node passed in, which for a missing key is its
  // table.
  bool fail(const toml::node& at, const std::string& key, const std::string& expected) {
    if (!error_.empty()) return false;
    error_ = name_ + ":" + std::to_string(at.source().begin.line) + ": " + key + ": " + expected;
    return false;
  }
  // Each key of `table` by its reader; an unknown key is a fault.
  bool keys(const toml::table& table, const std::string& prefix, const std::vector<Key>& known);
  bool text(const toml::node& n, const std::string& key, std::string& out, bool non_empty = true);
  bool path(const toml::node& n, const std::string& key, std::string& out);
  bool whole(const toml::node& n, const std::string& key, int64_t& out, int64_t low, int64_t high);
  bool seconds_ms(const toml::node& n, const std::string& key, int64_t& out);
  bool nodes(const toml::node& n, const std::string& key);
  bool bulletin(const toml::node& n, const std::string& key);
  bool announce(const toml::node& n, const std::string& key);
  bool site(const toml::node& n, const std::string& key);
  bool watch(const toml::node& n, const std::string& key);
  bool each_table(const toml::node& n, const std::string& key,
                  const std::function<bool(const toml::table&, const std::string&)>& one);

  const toml::table& root_;
  std::string name_;
  std::string error_;
  Config c_;
};

// Walks the keys that are there, not the ones known, so a key left out keeps its default and a
// caller that needs it must test for it afterwards. toml++ keeps a table sorted by key, so of two
// faults the one reported need not be the higher in the file. `prefix` makes full names:
// "bulletin[1]." and "top" give "bulletin[1].top".
bool Reader::keys(const toml::table& table, const std::string& prefix,
                  const std::vector<Key>& known) {
  for (auto&& [k, v] : table) {
    const std::string key = prefix + std::string(k.str());
    const Key* found = nullptr;
    for (const Key& candidate : known)
      if (candidate.name == k.str()) found = &candidate;
    if (!found) {
      std::string names;
      for (const Key& candidate : known)
        names += (names.empty() ? "" : ", ") + std::string(candidate.name);
      // The key's own line: a value may span several.
      if (!error_.empty()) return false;
      error_ = name_ + ":" + std::to_string(k.source().begin.line) + ": " + key +
               ": unknown key (expected one of " + names + ")";
      return false;
    }
    if (!found->read(v, key)) return false;
  }
  return true;
}

bool Reader::text(const toml::node& n, const std::string& key, std::string& out, bool non_empty) {
  const auto* s = n.as_string();
  if (!s) return fail(n, key, "expected a string");
  out = s->get();
  // Refusing the empty string lets bulletin(), announce() and site() take a field that is still
  // empty afterwards as a key that was not given. It also gives path() a first character to look
  // at.
  if (non_empty && out.empty()) return fail(n, key, "expected a string that is not empty");
  return true;
}

// A path goes to the commands as a value of their own: one that starts with
// '-' would be taken for an option.
bool Reader::path(const toml::node& n, const std::string& key, std::string& out) {
  if (!text(n, key, out)) return false;
  if (out[0] == '-')
    return fail(n, key, "expected a path that does not start with - (write ./" + out + ")");
  return true;
}

bool Reader::whole(const toml::node& n, const std::string& key, int64_t& out, int64_t low,
                   int64_t high) {
  const auto* i = n.as_integer();
  const std::string range = " from " + std::to_string(low) + " to " + std::to_string(high);
  if (!i) return fail(n, key, "expected a whole number" + range);
  // Both ends are allowed: with 1 to 3600, 3600 passes and 3601 is refused. `out` is written only
  // after this check.
  if (i->get() < low || i->get() > high)
    return fail(
        n, key,
        std::to_string(i->get()) + " is out of range (expected a whole number" + range + ")");
  out = i->get();
  return true;
}

// Seconds as a whole or decimal number, kept in milliseconds.
bool Reader::seconds_ms(const toml::node& n, const std::string& key, int64_t& out) {
  const char* expected = "expected seconds from 0.1 to 3600 (a number such as 2 or 0.5)";
  double seconds = 0;
  if (const auto* i = n.as_integer())
    seconds = static_cast<double>(i->get());
  else if (const auto* f = n.as_floating_point())
    seconds = f->get();
  else
    return fail(n, key, expected);
  // A negated test, so that nan, which TOML allows as a float and which fails both comparisons, is
  // refused along with the values outside the range.
  if (!(seconds >= 0.1 && seconds <= 3600)) return fail(n, key, expected);
  // The half added rounds to the nearest millisecond, where the cast alone would cut the fraction
  // off: 1.2346 gives 1234.6, then 1235.1, and is kept as 1235.
  out = static_cast<int64_t>(seconds * 1000 + 0.5);
  return true;
}

// Takes the word "all" or a list of ids; all_nodes records which, and `nodes` is filled only from
// a list. An empty list is refused, so all_nodes false means that there is at least one node. A
// fault in one id is reported at that id's own place.
bool Reader::nodes(const toml::node& n, const std::string& key) {
  const char* expected = "expected \"all\" or a list of node ids such as [\"001\", \"002\"]";
  if (const auto* s = n.as_string()) {
    if (s->get() != "all") return fail(n, key, "\"" + s->get() + "\": " + expected);
    c_.all_nodes = true;
    return true;
  }
  const auto* a = n.as_array();
  if (!a || a->empty()) return fail(n, key, expected);
  c_.all_nodes = false;
  for (const toml::node& item : *a) {
    const auto* s = item.as_string();
    if (!s || !is_node_id(s->get())) return fail(item, key, expected);
    c_.nodes.push_back(padded_node(s->get()));
  }
  return true;
}

// Runs `one` over the tables in the array's order and stops at the first that fails. Names count
// from 1, so the second [[bulletin]] is "bulletin[2]" in messages. A single [bulletin] is a table
// and not an array, so it is refused with the form to write.
bool Reader::each_table(const toml::node& n, const std::string& key,
                        const std::function<bool(const toml::table&, const std::string&)>& one) {
  const auto* a = n.as_array();
  if (!a) return fail(n, key, "expected tables, each written [[" + key + "]]");
  for (size_t i = 0; i < a->size(); ++i) {
    const auto* t = (*a)[i].as_table();
    const std::string item = key + "[" + std::to_string(i + 1) + "]";
    if (!t) return fail((*a)[i], item, "expected a table, written [[" + key + "]]");
    if (!one(*t, item)) return false;
  }
  return true;
}

// Fills a local BulletinConfig and appends it to c_ only when its keys have passed and node and
// path are there. The key readers hold `b` by reference, which works because keys() runs them
// before it returns.
bool Reader::bulletin(const toml::node& n, const std::string& key) {
  return each_table(n, key, [&](const toml::table& t, const std::string& item) {
    BulletinConfig b;
    const bool read = keys(
        t, item + ".",
        {
            {"node",
             [&](const toml::node& v, const std::string& k) {
               if (!text(v, k, b.node)) return false;
               if (!is_node_id(b.node)) return fail(v, k, "expected a node id such as \"001\"");
               b.node = padded_node(b.node);
               return true;
             }},
            {"path", [&](const toml::node& v, const std::string& k) { return path(v, k, b.path); }},
            {"lists",
             [&](const toml::node& v, const std::string& k) {
               const std::string expected = "expected a list of lists from " + list_names();
               const auto* a = v.as_array();
               if (!a || a->empty()) return fail(v, k, expected);
               for (const toml::node& l : *a) {
                 const auto* s = l.as_string();
                 if (!s || !find_list(s->get()))
                   return fail(l, k,
                               (s ? "unknown list \"" + s->get() + "\" (" : "(") + expected + ")");
                 b.lists.push_back(s->get());
               }
               return true;
             }},
            {"period",
             [&](const toml::node& v, const std::string& k) {
               if (!text(v, k, b.period)) return false;
               for (std::string_view p : kPeriods)
                 if (b.period == p) return true;
               return fail(v, k,
                           "unknown period \"" + b.period +
                               "\" (expected today, yesterday, week, month, year or all)");
             }},
            {"top", [&](const toml::node& v,
                        const std::string& k) { return whole(v, k, b.top, 1, 1000000); }},
        });
    if (!read) return false;
    if (b.node.empty())
      return fail(t, item + ".node", "missing (expected the node id whose record gives the look)");
    if (b.path.empty())
      return fail(t, item + ".path", "missing (expected the display file to write)");
    // Without the key the bulletin gets this one list; a `lists` that is there but empty was
    // refused above.
    if (b.lists.empty()) b.lists.push_back("leechers");
    c_.bulletins.push_back(std::move(b));
    return true;
  });
}

bool Reader::announce(const toml::node& n, const std::string& key) {
  return each_table(n, key, [&](const toml::table& t, const std::string& item) {
    AnnounceConfig a;
    const bool read = keys(
        t, item + ".",
        {
            {"mark", [&](const toml::node& v, const std::string& k) { return text(v, k, a.mark); }},
            {"command",
             [&](const toml::node& v, const std::string& k) { return text(v, k, a.command); }},
            {"timeout", [&](const toml::node& v,
                            const std::string& k) { return whole(v, k, a.timeout_s, 1, 86400); }},
        });
    if (!read) return false;
    if (a.mark.empty())
      return fail(t, item + ".mark", "missing (expected the name of the uploads' mark)");
    if (a.command.empty())
      return fail(t, item + ".command", "missing (expected the command to run)");
    c_.announcements.push_back(std::move(a));
    return true;
  });
}

// c_.site is set only at the end, so it has a value only when the table was read whole and gave a
// dir. base_url may be left out and is then empty, which describe_config() shows as no address.
bool Reader::site(const toml::node& n, const std::string& key) {
  const auto* t = n.as_table();
  if (!t) return fail(n, key, "expected a table, written [site]");
  SiteConfig s;
  const bool read = keys(
      *t, key + ".",
      {
          {"dir", [&](const toml::node& v, const std::string& k) { return path(v, k, s.dir); }},
          {"base_url",
           [&](const toml::node& v, const std::string& k) {
             if (!text(v, k, s.base_url)) return false;
             if (s.base_url.rfind("https://", 0) != 0 && s.base_url.rfind("http://", 0) != 0)
               return fail(v, k, "expected an address that starts with https:// or http://");
             return true;
           }},
      });
  if (!read) return false;
  if (s.dir.empty()) return fail(n, key + ".dir", "missing (expected the directory of the site)");
  c_.site = std::move(s);
  return true;
}

// Writes straight into c_.watch, where bulletin(), announce() and site() fill a local first. Keys
// left out keep their defaults, and after a fault read() returns the error instead of c_.
bool Reader::watch(const toml::node& n, const std::string& key) {
  const auto* t = n.as_table();
  if (!t) return fail(n, key, "expected a table, written [watch]");
  WatchTimings& w = c_.watch;
  return keys(*t, key + ".",
              {
                  {"quiet", [&](const toml::node& v,
                                const std::string& k) { return seconds_ms(v, k, w.quiet_ms); }},
                  {"poll", [&](const toml::node& v,
                               const std::string& k) { return whole(v, k, w.poll_s, 1, 3600); }},
                  {"retry", [&](const toml::node& v,
                                const std::string& k) { return whole(v, k, w.retry_s, 1, 3600); }},
              });
}

// Meant to run once for a Reader: nodes(), bulletin() and announce() append to c_, so a second run
// would add their entries again.
std::variant<Config, ConfigError> Reader::read() {
  c_.from_file = true;
  const bool ok =
      keys(root_, "",
           {
               {"nodes", [this](const toml::node& v, const std::string& k) { return nodes(v, k); }},
               {"bulletin",
                [this](const toml::node& v, const std::string& k) { return bulletin(v, k); }},
               {"announce",
                [this](const toml::node& v, const std::string& k) { return announce(v, k); }},
               {"site", [this](const toml::node& v, const std::string& k) { return site(v, k); }},
               {"watch", [this](const toml::node& v, const std::string& k) { return watch(v, k); }},
           });
  if (!ok) return ConfigError{error_};
  return c_;
}

}  // namespace

// Syntax faults arrive as toml++'s exception and are put in the same "name:line: ..." form as the
// Reader's, so callers handle one kind of error. A key written twice is refused at this stage, as
// TOML does not allow it.
std::variant<Config, ConfigError> parse_config(std::string_view text, const std::string& name) {
  toml::table root;
  try {
    root = toml::parse(text, name);
  } catch (const toml::parse_error& e) {
    return ConfigError{name + ":" + std::to_string(e.source().begin.line) +
                       ": not TOML: " + std::string(e.description())};
  }
  return Reader(root, name).read();
}

std::variant<Config, ConfigError> read_config(const std::string& path) {
  struct stat st;
  // Only a file that is not there gives the defaults. Another stat() failure, such as a directory
  // that may not be searched, is left for the open below to report, so that it does not pass for
  // having no configuration.
  if (stat(path.c_str(), &st) != 0 && errno == ENOENT) return Config{};
  std::ifstream in(path, std::ios::binary);
  if (!in) return ConfigError{path + ": cannot read: " + std::strerror(errno)};
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) return ConfigError{path + ": cannot read: " + std::strerror(errno)};
  return parse_config(text.str(), path);
}

}  // namespace glean
