/*
 * Finds node records in the current directory by their names and pads node ids. The scan passes
 * each entry name through the name matcher, drops empty answers, then sorts and removes repeats.
 * Ids keep the letter case found on disk.
 */
#include "common/record/node_records.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "common/record/node_config.h"

namespace glean {
namespace {

constexpr std::string_view kPrefix = "GLEANSET.";

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace

std::string padded_node(std::string_view node) {
  // The check limits the length to 3, so the subtraction below cannot wrap: "12" becomes "012",
  // while "0" or "ABCD" comes back unchanged.
  if (!is_node_id(node)) return std::string(node);
  return std::string(3 - node.size(), '0') + std::string(node);
}

bool is_node_id(std::string_view text) {
  const auto letter_or_digit = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  return !text.empty() && text.size() <= 3 && text != "0" &&
         std::all_of(text.begin(), text.end(), letter_or_digit);
}

std::string node_of_record_name(std::string_view file_name) {
  // The prefix has 9 characters, so only names of 10 to 12 pass.
  if (file_name.size() <= kPrefix.size() || file_name.size() > kPrefix.size() + 3) return {};
  if (!same_letters(file_name.substr(0, kPrefix.size()), kPrefix)) return {};
  const std::string_view node = file_name.substr(kPrefix.size());
  if (same_letters(node, "HLP")) return {};
  return std::string(node);
}

std::vector<std::string> node_records_here() {
  std::vector<std::string> nodes;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
  // A directory that cannot be opened looks the same to the caller as one without records.
  if (!dir) return nodes;
  while (const dirent* entry = readdir(dir.get())) {
    std::string node = node_of_record_name(entry->d_name);
    if (!node.empty()) nodes.push_back(std::move(node));
  }
  std::sort(nodes.begin(), nodes.end());
  // unique drops only equal neighbours, so the sort must come first; gleanset.001 beside
  // GLEANSET.001 gives such a pair.
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

std::string record_names_text(const std::vector<std::string>& nodes) {
  if (nodes.empty()) return "none";
  std::string text;
  for (const std::string& node : nodes) {
    if (!text.empty()) text += ", ";
    text += node_config_file_name(node);
  }
  return text;
}

}  // namespace glean
