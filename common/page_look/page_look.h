#pragma once
// The look of the board's display pages, shared by the List of Leechings and
// the leader boards: a page of one screen is the clear-screen line, a
// double-line box around a title, a heading line, 18 detail lines in the three
// detail colours in turn and a credit line with the SysOp's name; a page that
// follows another starts after "@07@@CLS@". Lines end in "\n" here; the
// writer turns them into CR LF.
#include <string>
#include <string_view>

#include "common/record/node_config.h"

namespace glean {

constexpr int kPageHeaderLines = 4;  // box top, title, box bottom, heading
constexpr int kPageEnd = 22;         // 4 header lines + 18 detail lines
constexpr int kPageDetailLines = kPageEnd - kPageHeaderLines;
constexpr size_t kTitleWidth = 74;  // columns between the sides of the box

constexpr std::string_view kClearScreen = "@07@@CLS@\n";
constexpr std::string_view kColourEnd = "@07@";
constexpr std::string_view kPageIndent = "   ";

// The inside of the List of Leechings' title line (kTitleWidth columns with a
// board name of 24): "       The List of Leechings for%25s as of %8s  ".
std::string leech_list_title(std::string_view bbs_name, std::string_view date);

// The five header lines of every page: the clear-screen line, the box with
// `title` between its sides (written whole when longer than kTitleWidth) in
// `header_code`, and `heading` in `heading_code`, each line ending in "@07@".
std::string build_page_header(std::string_view header_code, std::string_view title,
                              std::string_view heading_code, std::string_view heading);

// The SysOp line of the credit line: `sysop_code`, "  SysOp ", the two names
// without trailing blanks with one blank between, "@07@".
std::string build_sysop_line(const NodeConfig& config);
// The same with the names (and the blank between them) cut to `name_room`.
std::string build_sysop_line(const NodeConfig& config, size_t name_room);

// The credit line that ends every page, with the SysOp line (at most 59
// characters of it).
std::string build_credit_line(std::string_view sysop_line);

// The detail colour of a run's nth detail line (n from 0): the three detail
// codes in turn, over all pages.
std::string_view detail_colour(const NodeConfig& config, size_t n);

}  // namespace glean
