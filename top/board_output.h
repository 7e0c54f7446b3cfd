#pragma once
// A leader board for `gleantop show`: an aligned text table for the sysop,
// CSV (RFC 4180, a header row, CR LF) or JSON (an array of objects) for other
// programs. The log's CP437 text becomes UTF-8 in every format; control bytes
// become the PC's glyphs for them, so no value reaches a terminal as a control.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "top/leader_board.h"

namespace glean {

enum class OutputFormat { text, csv, json };
std::optional<OutputFormat> find_format(std::string_view name);

// A JSON string of UTF-8 text, quoted, with its quotes, backslashes and
// control bytes escaped.
std::string json_string(const std::string& text);

std::string format_board(const ListInfo& list, const std::vector<BoardRow>& rows,
                         OutputFormat format);

}  // namespace glean
