/*
 * Turns text with the board's @ codes into output for an ANSI terminal, as CP437 bytes or as
 * UTF-8. The constructor works out a glyph, a "goes out as it is" flag and a colour sequence for
 * each of the 256 byte values, so that writing is mostly table lookup. The main loop tries the
 * common cases first (plain runs, single glyphs, line ends, colour codes) and leaves the rest to
 * the general scanner, advancing the source by just what it has written.
 */
#include "view/ansi_writer.h"

#include "common/display/at_codes.h"
#include "common/display/utf8.h"
#include "common/glyphs/glyphs.h"
#include "common/window/terminal_colours.h"
#include "view/export_format.h"

namespace glean {
namespace {

constexpr uint8_t kBlink = 0x80, kBright = 0x08;
// Bytes a caller's ANSI terminal acts on (bell, backspace, tab, vertical tab,
// form feed, carriage return, shift out / in, escape): never written as such.
constexpr uint8_t kActing[] = {0x07, 0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x1B};
constexpr char kSubstitute = '?';

}  // namespace

std::string sgr_sequence(uint8_t attr, AnsiOptions options) {
  const int foreground = attr & 0x0F, background = (attr >> 4) & 0x0F;
  // Bit 7 of the attribute means either blink or a bright background; the latter is used only for
  // UTF-8 output with `ice` set.
  const bool bright_background = options.ice && options.form == AnsiForm::utf8 && (attr & kBlink);
  // The leading 0 resets everything, so each sequence is complete in itself and no blink or
  // brightness is left from the colour before. Attribute 0x8F gives 0;1;5;37;40, or 0;1;37;100
  // when bit 7 is a bright background.
  std::string s = "\x1b[0";
  if (foreground & kBright) s += ";1";
  if ((attr & kBlink) && !bright_background) s += ";5";
  s += ";3" + std::to_string(pc_to_ansi(foreground & 0x07));
  s += (bright_background ? ";10" : ";4") + std::to_string(pc_to_ansi(background & 0x07));
  return s + "m";
}

AnsiWriter::AnsiWriter(AnsiOptions options) : options_(options) {
  for (int b = 0; b < 256; ++b) {
    sgr_[b] = sgr_sequence(static_cast<uint8_t>(b), options);
    if (options.form == AnsiForm::utf8) {
      glyph_[b] = utf8_encode(cp437_to_unicode(static_cast<uint8_t>(b)));
      plain_[b] = b >= 0x20 && b < 0x7F;
    } else {
      glyph_[b] = std::string(1, static_cast<char>(b));
      plain_[b] = true;
    }
  }
  // This has to follow the loop above, which marks every CP437 byte as plain and would overwrite
  // the substitutes.
  if (options.form == AnsiForm::cp437)
    for (uint8_t b : kActing) {
      glyph_[b] = std::string(1, kSubstitute);
      plain_[b] = false;
    }
}

// Plain bytes are gathered and written in one go when a byte that needs its glyph, or the end, is
// reached: in CP437 form "ab", 0x07, "cd" goes out as "ab", "?", "cd".
void AnsiWriter::write_text(std::string_view text, Output& out) const {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (plain_[b]) continue;
    out.write(text.substr(run, i - run));
    out.write(glyph_[b]);
    run = i + 1;
  }
  out.write(text.substr(run));
}

void AnsiWriter::write(TextSource& source, Output& out) const {
  const bool utf8 = options_.form == AnsiForm::utf8;
  while (!export_stopped(out)) {
    const std::string_view text = source.view(kLongestCode);
    // Most of a file: runs that go out as they are, and single glyph bytes.
    if (const size_t run = plain_run(text, utf8); run > 0) {
      out.write(text.substr(0, run));
      source.advance(run);
      continue;
    }
    if (!text.empty()) {
      const auto b = static_cast<unsigned char>(text[0]);
      // These four bytes may begin a code, a line end or the end of the file, so they are not
      // written as glyphs before the checks below.
      if (b != '@' && b != '\r' && b != '\n' && b != static_cast<unsigned char>(kDosEndOfFile)) {
        out.write(glyph_[b]);
        source.advance(1);
        continue;
      }
      // The board's own line end and colour codes, without the general scanner.
      if (text.starts_with("\r\n") && !utf8) {
        // Only the CP437 form keeps the two bytes; for UTF-8 the pair goes on to the scanner and
        // is written as a bare line feed.
        out.write(text.substr(0, 2));
        source.advance(2);
        continue;
      }
      // An @ with fewer than four bytes after and including it, or one that begins no colour code,
      // falls through to next_piece.
      if (b == '@' && text.size() >= 4)
        if (const auto attr = colour_code_attr(text.substr(0, 4))) {
          out.write(sgr_[*attr]);
          source.advance(4);
          continue;
        }
    }
    const Piece piece = next_piece(text, source.final());
    const std::string_view bytes = text.substr(0, piece.length);
    switch (piece.kind) {
      case PieceKind::text:
      // Macros are not expanded: their characters are written like other text.
      case PieceKind::macro: write_text(bytes, out); break;
      case PieceKind::line_end: out.write(utf8 ? std::string_view("\n") : bytes); break;
      case PieceKind::colour: out.write(sgr_[piece.attr]); break;
      case PieceKind::clear: out.write(kAnsiClear); break;
      case PieceKind::end:
      case PieceKind::more:
        // A terminal goes on in its own colours after the file.
        if (utf8) out.write(kAnsiReset);
        // Nothing after an end or "more" piece is written, and the source is left standing at that
        // piece.
        return;
    }
    source.advance(piece.length);
  }
}

}  // namespace glean
