#pragma once
// gleantop bulletin: lists as a board display file in the look of the List
// of Leechings (common/page_look/page_look.h): each list starts a new page of
// its own, with the box titled for the list, the board's name and the date, a
// heading with the list's bulletin columns and the period, detail lines in
// the three detail colours in turn (over the whole file) and the SysOp's
// credit line. Every line is at most 79 columns, with a blank between every
// two items (a board name or value too long for its place is cut). An '@'
// or control byte in a value from the log is written as '?', so a caller's
// name cannot carry board codes.
#include <string>
#include <string_view>
#include <vector>

#include "common/record/node_config.h"
#include "top/lists.h"

namespace glean {

struct BulletinList {
  const ListInfo* list;
  std::vector<ListRow> rows;
};

// The widest line a bulletin writes, in columns (an 80-column screen does
// not wrap it).
constexpr size_t kBulletinColumns = 79;

// The file's text, lines ending in "\n" (written as CR LF). `date` is
// MM/DD/YY; `period` the period's label.
std::string build_bulletin(const NodeConfig& config, const std::vector<BulletinList>& lists,
                           std::string_view period, std::string_view date);

// The pages build_bulletin makes of `lists` (a list without rows has one).
size_t bulletin_pages(const std::vector<BulletinList>& lists);

}  // namespace glean
