#include "top/sysop_names.h"

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <string>

#include "common/dos/fixed_text.h"
#include "common/record/node_config.h"

namespace glean {
namespace {

constexpr std::string_view kPrefix = "GLEANSET.";

// GLEANSET.nnn in any letter case; not the editor's help file GLEANSET.HLP.
std::optional<std::string> node_of(std::string_view name) {
  if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 3) return std::nullopt;
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (upper.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  if (upper.substr(kPrefix.size()) == "HLP") return std::nullopt;
  return std::string(name.substr(kPrefix.size()));
}

}  // namespace

std::vector<PersonName> sysop_names() {
  std::vector<PersonName> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get())) {
    const auto node = node_of(entry->d_name);
    if (!node) continue;
    NodeConfig config{};
    if (!read_node_config(*node, config).ok()) continue;
    PersonName name{std::string(strip_trailing_blanks(field_text(config.sysop_first_name))),
                    std::string(strip_trailing_blanks(field_text(config.sysop_last_name)))};
    if (!name.first.empty() || !name.last.empty()) names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> record_nodes() {
  std::vector<std::string> nodes;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
  if (!dir) return nodes;
  while (const dirent* entry = readdir(dir.get()))
    if (const auto node = node_of(entry->d_name)) nodes.push_back(*node);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

}  // namespace glean
