#include "top/lists.h"

#include "top/transfer_lists.h"
#include "top/uploads.h"

namespace glean {

// Each row: name, help text, empty-list text, columns (CSV name, text
// heading, kind), the rule of a tallied list, the rows' query, the bulletin's
// title and its columns ({heading, width, first column, columns joined, gap}).
const std::vector<ListInfo>& list_infos() {
  using enum CellKind;
  static const std::vector<ListInfo> kLists = {
      {"leechers",
       "downloads per caller",
       "no downloads",
       {{"rank", "Rank", number},
        {"first_name", "First name", text},
        {"last_name", "Last name", text},
        {"transfers", "Downloads", number}},
       TransferRule{.tally = 1,
                    .direction = Direction::downloads,
                    .item = TallyItem::caller,
                    .named_caller = true},
       transfer_list_rows,
       "The Top Leechers",
       {{"Rank", 4, 0, 1, 0}, {"Leech Name", 41, 1, 2, 2}, {"Downloads", 9, 3}}},
      {"uploaders",
       "uploads per caller",
       "no uploads",
       {{"rank", "Rank", number},
        {"first_name", "First name", text},
        {"last_name", "Last name", text},
        {"transfers", "Uploads", number}},
       TransferRule{.tally = 2,
                    .direction = Direction::uploads,
                    .item = TallyItem::caller,
                    .named_caller = true},
       transfer_list_rows,
       "The Top Uploaders",
       {{"Rank", 4, 0, 1, 0}, {"Uploader Name", 41, 1, 2, 2}, {"Uploads", 9, 3}}},
      {"files",
       "most downloaded",
       "no downloads",
       {{"rank", "Rank", number}, {"file", "File", text}, {"transfers", "Downloads", number}},
       TransferRule{.tally = 3, .direction = Direction::downloads, .item = TallyItem::file},
       transfer_list_rows,
       "The Most Downloaded Files",
       {{"Rank", 4, 0, 1, 0}, {"File Name", 40, 1, 1, 2}, {"Downloads", 9, 2}}},
      {"protocols",
       "transfers and mean rate",
       "no transfers",
       {{"rank", "Rank", number},
        {"protocol", "Protocol", text},
        {"transfers", "Transfers", number},
        {"mean_cps", "Mean CPS", number}},
       TransferRule{
           .tally = 4, .direction = Direction::any, .item = TallyItem::protocol, .rates = true},
       transfer_list_rows,
       "The Top Protocols",
       {{"Rank", 4, 0, 1, 0}, {"Protocol", 30, 1, 1, 2}, {"Transfers", 9, 2}, {"Mean CPS", 9, 3}}},
      {"nodes",
       "transfers per node",
       "no transfers",
       {{"rank", "Rank", number}, {"node", "Node", text}, {"transfers", "Transfers", number}},
       TransferRule{.tally = 5, .direction = Direction::any, .item = TallyItem::node},
       transfer_list_rows,
       "The Busiest Nodes",
       {{"Rank", 4, 0, 1, 0}, {"Node", 40, 1, 1, 2}, {"Transfers", 9, 2}}},
      {"new-uploads",
       "the uploads of the period, newest first",
       "no uploads",
       {{"date", "Date", text},
        {"time", "Time", text},
        {"node", "Node", text},
        {"first_name", "First name", text},
        {"last_name", "Last name", text},
        {"file", "File", text}},
       std::nullopt,
       new_upload_rows,
       "The Newest Uploads",
       {{"Date", 10, 0, 1, 0},
        {"Time", 5, 1},
        {"Node", 4, 2},
        {"File Name", 12, 5},
        {"Uploader", 8, 3, 2, 1, true}}},
  };
  return kLists;
}

const ListInfo* find_list(std::string_view name) {
  for (const ListInfo& info : list_infos())
    if (info.name == name) return &info;
  return nullptr;
}

std::string list_names() {
  std::string names;
  for (const ListInfo& info : list_infos()) {
    if (!names.empty()) names += ", ";
    names += info.name;
  }
  return names;
}

const std::vector<TransferRule>& tally_rules() {
  static const std::vector<TransferRule> kRules = [] {
    std::vector<TransferRule> rules;
    for (const ListInfo& info : list_infos())
      if (info.transfers) rules.push_back(*info.transfers);
    return rules;
  }();
  return kRules;
}

const TransferRule* find_tally_rule(int tally) {
  for (const TransferRule& rule : tally_rules())
    if (rule.tally == tally) return &rule;
  return nullptr;
}

}  // namespace glean
