/*
 * Reports whether a configuration file can be used and prints its settings when it can.
 * check_config() looks for the file itself first, because read_config() answers a missing file
 * with the defaults and the command would then call it valid. The two small formatters build
 * pieces of describe_config()'s lines.
 */
#include "top/config/check_config.h"

#include <sys/stat.h>

#include <ostream>

namespace glean {
namespace {

std::string joined(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& item : items) s += (s.empty() ? "" : " ") + item;
  return s;
}

std::string seconds(int64_t ms) {
  std::string s = std::to_string(ms / 1000);
  if (ms % 1000) {
    // Adding 1000 and dropping the first digit keeps the zeros in front: 2050 ms leaves 50, which
    // becomes 1050, then "050", then "05", printed as 2.05 s. The remainder is not 0 here, so the
    // loop meets another digit before the string is empty.
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    s += "." + fraction;
  }
  return s + " s";
}

}  // namespace

std::string describe_config(const Config& c) {
  std::string s = "nodes: " + (c.all_nodes ? std::string("all") : joined(c.nodes)) + "\n";
  for (const BulletinConfig& b : c.bulletins)
    s += "bulletin: " + b.path + " (node " + b.node + ": " + joined(b.lists) + ", period " +
         b.period + ", top " + std::to_string(b.top) + ")\n";
  if (c.site)
    s += "site: " + c.site->dir + (c.site->base_url.empty() ? "" : " (" + c.site->base_url + ")") +
         "\n";
  for (const AnnounceConfig& a : c.announcements)
    s += "announce: mark " + a.mark + ": " + a.command + " (timeout " +
         std::to_string(a.timeout_s) + " s)\n";
  s += "watch: quiet " + seconds(c.watch.quiet_ms) + ", poll " + std::to_string(c.watch.poll_s) +
       " s, retry " + std::to_string(c.watch.retry_s) + " s\n";
  return s;
}

int check_config(const std::string& path, std::ostream& out, std::ostream& err) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    err << "gleantop: " << path
        << ": no configuration file (the commands work without it; gleantop(1) shows one)\n";
    return 1;
  }
  const auto read = read_config(path);
  if (const auto* e = std::get_if<ConfigError>(&read)) {
    err << "gleantop: " << e->message << "\n";
    return 1;
  }
  out << path << ": valid\n" << describe_config(std::get<Config>(read));
  return 0;
}

}  // namespace glean
