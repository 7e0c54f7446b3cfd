#pragma once
// The detail line of one transfer in the display files:
//   "%-4s   %-20s%-12s %1s %5s %-14s %-5s %-10s %-3s@07@"
// with the detail colour, the leech name (first and last name joined by one
// blank), file name, direction, rate, protocol, connect speed, security and
// node id; a longer value is written whole and pushes the rest to the right.
// Built with fixed-size moves into a buffer with room for the longest line,
// since every transfer of a long log passes here.
#include <cstddef>
#include <string_view>

#include "common/log_rules/transfer_record.h"

namespace glean {

// Room needed in `out`: the longest line, and the slack the fixed-size moves
// write beyond it.
constexpr size_t kDetailLineRoom = 512;

// The detail line without its line end; its size. The values from the log are
// shown as display text (show_as_display_text); `colour` and `node_id` come
// from the node record and are written as they are (at most 16 bytes each).
size_t format_detail_line(const TransferRecord& record, std::string_view colour,
                          std::string_view node_id, char* out);

// Every byte of `text` that acts_in_display_file() becomes '?', sixteen at a
// time: the bytes up to the next multiple of 16 past the end may be read
// (never written).
void show_as_display_text(char* text, size_t size);

}  // namespace glean
