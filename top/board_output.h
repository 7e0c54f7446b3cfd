#pragma once
// A list for `gleantop show`: an aligned text table for the sysop that opens
// with what it covers, CSV (RFC 4180, one header row of the column names,
// CR LF) or JSON (an object: the list, its period and days, the as-of date,
// the nodes, the board's name and the rows keyed by the CSV column names)
// for other programs. The log's CP437 text becomes UTF-8 in every format;
// control bytes become the PC's glyphs for them, so no value reaches a
// terminal as a control.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "top/board_cover.h"
#include "top/lists.h"

namespace glean {

enum class OutputFormat { text, csv, json };
std::optional<OutputFormat> find_format(std::string_view name);

// A JSON string of UTF-8 text, quoted, with its quotes, backslashes and
// control bytes escaped.
std::string json_string(std::string_view text);

std::string format_board(const ListInfo& list, const std::vector<ListRow>& rows,
                         const BoardCover& cover, OutputFormat format);

}  // namespace glean
