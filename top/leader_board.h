#pragma once
// The leader boards over the store: top downloaders (leechers), uploaders,
// most downloaded files, protocols with their mean rate, transfers per node;
// and the new uploads of the period (newest first: uploads.h), whose rows
// hold their date, time, node, uploader and file as names.
// Ranks follow the count of transfers, most first; ties in the byte order of
// the names (first name, then last name), file, protocol or node. Boards are
// added up from the tallies (tallies.h); only when the SysOps asked to be
// left out are not those the store has marked, from the transfers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "top/civil_date.h"
#include "top/sqlite_db.h"
#include "top/sysop_set.h"

namespace glean {

enum class ListKind { leechers, uploaders, files, protocols, nodes, new_uploads };

struct ListInfo {
  ListKind kind;
  std::string_view name;                  // on the command line
  std::vector<std::string_view> columns;  // of show's csv and json, rank first
};
const std::vector<ListInfo>& list_infos();
const ListInfo* find_list(std::string_view name);
const ListInfo& list_info(ListKind kind);

// Days from..to, both included; no bounds: every transfer, undated ones too.
struct Period {
  std::optional<Day> from, to;
  std::string label;  // for a sysop: "all time", "the last 7 days", ...
};

// A period by name, with `today` for "today": today, yesterday, week (the
// last 7 days), month (this month up to today), year (this year up to today),
// all.
std::optional<Period> named_period(std::string_view name, Day today);
Period date_range(Day from, Day to);

struct BoardQuery {
  ListKind kind = ListKind::leechers;
  Period period;
  int64_t top = 10;
  std::vector<std::string> nodes;  // empty: every node
  std::vector<PersonName> sysops;  // left out unless with_sysop
  bool with_sysop = false;
  bool with_local = false;
};

struct BoardRow {
  int64_t rank = 0;
  std::vector<std::string> names;  // the list's name columns, as the log spells them
  int64_t transfers = 0;
  std::optional<int64_t> mean_cps;  // protocols only; none without a numeric rate
};

std::vector<BoardRow> query_board(Database& db, const BoardQuery& query);

}  // namespace glean
