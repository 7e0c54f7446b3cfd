/*
 * Holds one constant table that describes the lists: how a list is called, which cells its rows
 * have, the function that queries them and how a bulletin draws them. The other functions here are
 * views of that table: a lookup by name, the names joined for messages, and the transfer rules of
 * the lists that have one. Control goes from a name to its row and from there through the row's
 * function pointer, so no code here switches on the list. Table and rules are built at first use
 * and stay unchanged until the program ends.
 */
#include "top/lists.h"

#include "top/call_lists.h"
#include "top/transfer_lists.h"
#include "top/uploads.h"

namespace glean {

// Each row: name, help text, empty-list text, columns (CSV name, text
// heading, kind), the rule of a tallied list, the rows' query, the bulletin's
// title and its columns ({heading, width, first column, columns joined, gap}).
const std::vector<ListInfo>& list_infos() {
  using enum CellKind;
  // The fields are filled by position, so a row must follow the member order of ListInfo, with
  // std::nullopt holding the place of a rule where a list has none. Bulletin columns count cells
  // from 0: {"Leech Name", 41, 1, 2, 2} joins cells 1 and 2, the first and last name, in 41
  // columns after 2 blanks. Inserting a column therefore shifts the indexes behind it. In the
  // hours row the bar is cell 2, one past its two columns, hence drawn_cells 1; in new-uploads the
  // uploader may run to the line's end.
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
      {"callers",
       "calls per caller",
       "no calls",
       {{"rank", "Rank", number},
        {"first_name", "First name", text},
        {"last_name", "Last name", text},
        {"calls", "Calls", number}},
       std::nullopt,
       callers_rows,
       "The Top Callers",
       {{"Rank", 4, 0, 1, 0}, {"Caller Name", 41, 1, 2, 2}, {"Calls", 9, 3}}},
      {"last-callers",
       "the latest calls, newest first",
       "no calls",
       {{"date", "Date", text},
        {"time", "Time", text},
        {"node", "Node", text},
        {"first_name", "First name", text},
        {"last_name", "Last name", text},
        {"place", "Place", text},
        {"speed", "Speed", text},
        {"downloads", "Downloads", number},
        {"uploads", "Uploads", number}},
       std::nullopt,
       last_callers_rows,
       "The Last Callers",
       {{"Date", 10, 0, 1, 0},
        {"Time", 5, 1},
        {"Node", 4, 2},
        {"Caller", 23, 3, 2},
        {"Place", 14, 5},
        {"Speed", 6, 6},
        {"Dn", 3, 7},
        {"Up", 3, 8}}},
      {"hours",
       "calls per hour of the day",
       "no calls",
       {{"hour", "Hour", number}, {"calls", "Calls", number}},
       std::nullopt,
       hours_rows,
       "The Calls by Hour",
       {{"Hour", 4, 0, 1, 0}, {"Calls", 9, 1}, {"", kHourBarWidth, 2, 1, 2}},
       1,
       /*whole=*/true},
      {"days",
       "calls, callers, downloads, uploads per day",
       "no calls",
       {{"date", "Date", text},
        {"calls", "Calls", number},
        {"callers", "Callers", number},
        {"downloads", "Downloads", number},
        {"uploads", "Uploads", number}},
       std::nullopt,
       days_rows,
       "The Calls by Day",
       {{"Date", 10, 0, 1, 0},
        {"Calls", 9, 1},
        {"Callers", 9, 2},
        {"Downloads", 10, 3},
        {"Uploads", 9, 4}}},
      {"new-callers",
       "callers whose first call falls in the period",
       "no new callers",
       {{"date", "Date", text},
        {"node", "Node", text},
        {"first_name", "First name", text},
        {"last_name", "Last name", text},
        {"place", "Place", text}},
       std::nullopt,
       new_callers_rows,
       "The New Callers",
       {{"Date", 10, 0, 1, 0}, {"Node", 4, 1}, {"Caller", 41, 2, 2, 2}, {"Place", 16, 4}}},
  };
  // A reference to the static table, so pointers into it, as find_list hands out, stay valid after
  // the call.
  return kLists;
}

// Compares the whole name byte by byte: "files" is found, "Files" or "file" gives null, which the
// caller has to check for.
const ListInfo* find_list(std::string_view name) {
  for (const ListInfo& info : list_infos())
    if (info.name == name) return &info;
  return nullptr;
}

// The names come in table order, so moving a row also changes the text of the messages: "leechers,
// uploaders, files" and so on.
std::string list_names() {
  std::string names;
  for (const ListInfo& info : list_infos()) {
    // The text is empty just before the first name, so no separator leads or trails.
    if (!names.empty()) names += ", ";
    names += info.name;
  }
  return names;
}

// Gathers copies of the rules once, in table order; a list without a rule, such as callers or
// hours, adds nothing. A tallied list added to the table thus turns up here with no further
// change.
const std::vector<TransferRule>& tally_rules() {
  static const std::vector<TransferRule> kRules = [] {
    std::vector<TransferRule> rules;
    for (const ListInfo& info : list_infos())
      if (info.transfers) rules.push_back(*info.transfers);
    return rules;
  }();
  return kRules;
}

// The first rule with this number wins, so two lists must not share a tally number: the second
// could not be reached. The table uses 1 to 5; another number gives null. The pointer leads into
// the static rules and need not be freed.
const TransferRule* find_tally_rule(int tally) {
  for (const TransferRule& rule : tally_rules())
    if (rule.tally == tally) return &rule;
  return nullptr;
}

}  // namespace glean
