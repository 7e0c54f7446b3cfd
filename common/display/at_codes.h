#pragma once
// The pieces of a Wildcat display file: runs of text, line ends, "@XY@" colour
// codes, "@CLS@", other @-words (board macros such as @PAUSE@ or @FIRST@) and
// the DOS end-of-file byte. Every writer and the viewer read a display file
// through this one scanner, so all of them agree on what a byte means.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/dos/dos_format.h"

namespace glean {

enum class PieceKind : uint8_t {
  text,      // `length` plain bytes, each one shown as its CP437 glyph
  line_end,  // CR LF or a lone LF
  colour,    // "@XY@": `attr` is the PC attribute (X background, Y foreground)
  clear,     // "@CLS@": a new screen page
  macro,     // another @-word the board would act on, kept as text
  end,       // 0x1A or the end of the text: nothing after it is shown
  more,      // the text may go on past what is at hand: read more, then ask again
};

struct Piece {
  PieceKind kind;
  uint32_t length;
  uint8_t attr = 0;
};

// The longest piece that is not a run of text; a reader keeps at least this
// many bytes at hand (or the rest of the file) before it asks for a piece.
constexpr size_t kLongestCode = 24;

// The DOS end-of-file byte: display files end there, as every DOS text reader
// of this system stops there.

// The length of the run at the start of `text` in which no byte is below 0x20
// or an '@' (nor, with `high`, 0x7F or above): bytes any reader of display
// text passes over as they are. Eight bytes at a time: this is the hot path of
// every export.
size_t plain_run(std::string_view text, bool high = false);

// The attribute of a colour code of four characters ("@1F@": 0x1F), or
// nullopt when it is none. Digits are 0-9 and A-F, upper case as the board's
// codes are written; a background of 8-F sets the blink bit.
inline std::optional<uint8_t> colour_code_attr(std::string_view code) {
  const auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  if (code.size() != 4 || code[0] != '@' || code[3] != '@') return std::nullopt;
  const int background = hex(code[1]), foreground = hex(code[2]);
  if (background < 0 || foreground < 0) return std::nullopt;
  return static_cast<uint8_t>(background << 4 | foreground);
}

// The piece at the start of `text`. `final` says that `text` holds the rest of
// the file; without it, a piece that might run past `text` is reported as
// PieceKind::more.
Piece next_piece_in_general(std::string_view text, bool final);
inline Piece next_piece(std::string_view text, bool final) {
  // The pieces that make up most of a display file, told at once.
  if (text.size() >= 4 && text[0] == '@')
    if (const auto attr = colour_code_attr(text.substr(0, 4))) return {PieceKind::colour, 4, *attr};
  if (text.size() >= 2 && text[0] == '\r' && text[1] == '\n') return {PieceKind::line_end, 2};
  return next_piece_in_general(text, final);
}

}  // namespace glean
