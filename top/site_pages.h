#pragma once
// The HTML pages of the board's web site: the index (the lists of four
// periods, the new uploads, charts) and one page per list with every period.
// Every value from the log is CP437 text shown as UTF-8 with <, >, &, " and '
// as character references, so no caller's name can become markup; the pages
// hold no script and load nothing from outside (their Content-Security-Policy
// forbids both). Colours follow prefers-color-scheme; tables have headings;
// the layout fits a phone's width without sideways scrolling.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "top/lists.h"
#include "top/period.h"

namespace glean {

struct PeriodBoard {
  std::string key;  // "week": the period's name on the command line and in ids
  Period period;
  std::vector<ListRow> rows;
};

struct ListBoards {
  const ListInfo* info = nullptr;
  std::vector<PeriodBoard> periods;  // in the order shown
};

// A chart: a title and its points, drawn as bars in inline SVG, with the
// same numbers as a table. A point has a value for each series (transfers
// and calls of a day side by side); a chart of shares has one series.
struct ChartPoint {
  std::string label;            // UTF-8
  std::vector<int64_t> values;  // one per series
};
struct Chart {
  std::string id, title, label_heading;  // UTF-8
  std::vector<std::string> series;       // the values' headings: "Transfers", "Calls"
  std::vector<ChartPoint> points;
  bool shares = false;  // parts of a whole: horizontal bars with percentages
};

struct PageLink {
  std::string file, text;  // text UTF-8
};

struct SiteContent {
  std::string board;              // the board's name, CP437 as in the record
  std::string as_of, as_of_iso;   // "2026-03-15 10:04" and its ISO 8601 form
  std::vector<ListBoards> lists;  // every list; index periods first (see index_periods)
  std::vector<Chart> charts;
  std::vector<PageLink> displays;          // the nodes' bulletins and hello screens
  std::vector<std::string> index_periods;  // keys of the periods on the index
  int64_t index_top = 10;
};

// "list-leechers.html".
std::string list_file_name(const ListInfo& list);

std::string index_page(const SiteContent& site);
std::string list_page(const SiteContent& site, const ListBoards& list);

// `utf8` with &, <, >, " and ' as character references.
std::string html_escape(std::string_view utf8);

}  // namespace glean
