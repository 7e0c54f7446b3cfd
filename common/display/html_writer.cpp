#include "common/display/html_writer.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/display/utf8.h"
#include "common/glyphs/glyphs.h"

namespace glean {
namespace {

constexpr uint8_t kBlink = 0x80;
constexpr uint8_t kPlain = 0x07;

constexpr std::string_view kColours[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

constexpr char kHex[] = "0123456789ABCDEF";

struct Escape {
  char byte;
  std::string_view text;
};
constexpr Escape kEscapes[] = {{'<', "&lt;"}, {'>', "&gt;"}, {'&', "&amp;"}, {'"', "&quot;"}};

std::string escaped(std::string text) {
  std::string out;
  for (char c : text) {
    std::string_view piece(&c, 1);
    for (const Escape& e : kEscapes)
      if (e.byte == c) piece = e.text;
    out += piece;
  }
  return out;
}

// Rows of 1.25 em, each run of cells a box of exactly a row's height: a
// glyph's descender stays inside its row, and the next row's background never
// covers it. The font shrinks below 16px to fit 80 columns (about 48 em of a
// monospace font) into the width there is, 1/49 of it each (2.04cqi), so a
// phone never scrolls sideways; the text stays text, to select and copy.
std::string style_sheet() {
  std::string css =
      "html{background:#000}\n"
      "body{margin:0;padding:16px;background:#000;container-type:inline-size}\n"
      "@media (max-width:600px){body{padding:4px}}\n"
      ".page{display:block;box-sizing:content-box;width:80ch;height:31.25em;margin:0 0 16px;"
      "padding:0;overflow:hidden;background:#000;color:#aaaaaa;white-space:pre;"
      "font:16px/1.25 \"DejaVu Sans Mono\",\"Liberation Mono\",\"Noto Sans Mono\",Consolas,"
      "\"Courier New\",monospace;font-size:min(16px,2.04cqi)}\n"
      ".page span{display:inline-block;vertical-align:top}\n"
      ".k{animation:blink 1.07s step-end infinite}\n"
      "@keyframes blink{50%{color:transparent}}\n"
      "@media (prefers-reduced-motion:reduce){.k{animation:none}}\n";
  for (int c = 0; c < 16; ++c) {
    css += ".b" + std::string(1, kHex[c]) + "{background:" + std::string(kColours[c]) + "}";
    css += ".f" + std::string(1, kHex[c]) + "{color:" + std::string(kColours[c]) + "}\n";
  }
  return css;
}

// Blank cells on black at the end of a row look the same left out.
bool blank_on_black(Cell cell, bool ice) {
  const bool blank = cell.ch == ' ' || cell.ch == 0x00 || cell.ch == 0xFF;
  const int background = ice ? cell.attr >> 4 : (cell.attr >> 4) & 0x07;
  return blank && background == 0;
}

static_assert(std::endian::native == std::endian::little, "glyph words are stored low byte first");

// Eight cells (of one colour) whose characters are written as they are (0x20
// to 0x7E, no <, >, & or "), as their eight characters at `out`; false for
// any other eight. Most of a display file is such cells.
bool plain_cells(const Cell* cells, char* out) {
#if defined(__SSE2__)
  static_assert(sizeof(Cell) == 2);
  // Each cell a 16-bit lane: the character low, the attribute high.
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
  const __m128i chars = _mm_and_si128(v, _mm_set1_epi16(0x00FF));
  __m128i other = _mm_or_si128(_mm_cmplt_epi16(chars, _mm_set1_epi16(0x20)),
                               _mm_cmpgt_epi16(chars, _mm_set1_epi16(0x7E)));
  for (const char c : {'<', '>', '&', '"'})
    other = _mm_or_si128(other, _mm_cmpeq_epi16(chars, _mm_set1_epi16(c)));
  if (_mm_movemask_epi8(other) != 0) return false;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(chars, chars));
  return true;
#else
  (void)cells, (void)out;
  return false;
#endif
}

// The end of the run of cells in `attr` that starts at `col`, at most `end`.
int run_end(const Cell* cells, int col, int end, uint8_t attr) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi16(attr);
  while (col + 8 <= end) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + col));
    const unsigned same =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi16(v, 8), wanted)));
    if (same != 0xFFFF) return col + std::countr_zero(~same & 0xFFFF) / 2;
    col += 8;
  }
#endif
  while (col < end && cells[col].attr == attr) ++col;
  return col;
}

}  // namespace

std::string_view html_colour(int pc) { return kColours[pc & 0x0F]; }

std::string css_classes(uint8_t attr, bool ice) {
  if (attr == kPlain) return {};
  const int background = ice ? attr >> 4 : (attr >> 4) & 0x07;
  std::string classes;
  if (background != 0) classes = std::string("b") + kHex[background] + " ";
  classes += std::string("f") + kHex[attr & 0x0F];
  if (!ice && (attr & kBlink)) classes += " k";
  return classes;
}

std::string escape_html_name(std::string_view bytes) {
  std::string text;
  for (char32_t c : decode_utf8_lossy(bytes)) text += utf8_encode(c);
  return escaped(text);
}

HtmlWriter::HtmlWriter(bool ice) : ice_(ice) {
  for (int b = 0; b < 256; ++b) {
    const std::string text = escaped(utf8_encode(cp437_to_unicode(static_cast<uint8_t>(b))));
    if (text.size() > 3) {
      escape_[b] = text;
    } else {
      uint32_t word = static_cast<uint32_t>(text.size()) << 24;
      std::memcpy(&word, text.data(), text.size());  // the low bytes, in memory order
      glyph_[b] = word;
    }
    const std::string classes = css_classes(static_cast<uint8_t>(b), ice);
    if (!classes.empty()) open_[b] = "<span class=\"" + classes + "\">";
  }
}

void HtmlWriter::begin(Output& out, std::string_view title, std::string_view more_style) const {
  out.write(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<meta "
      "name=\"generator\" "
      "content=\"gleanview\">\n<title>");
  out.write(escape_html_name(title));
  out.write("</title>\n<style>\n");
  out.write(style_sheet());
  out.write(more_style);
  out.write("</style>\n</head>\n<body>\n");
}

void HtmlWriter::row(Output& out, const Cell* cells) const {
  int end = kScreenCols;
  while (end > 0 && blank_on_black(cells[end - 1], ice_)) --end;
  int col = 0;
  while (col < end) {
    const uint8_t attr = cells[col].attr;
    out.write(open_[attr]);
    // A run of one colour: its glyphs gathered, then written at once.
    char text[kScreenCols * 8];
    size_t used = 0;
    const int stop = run_end(cells, col, end, attr);
    while (col < stop) {
      if (col + 8 <= stop && plain_cells(&cells[col], text + used)) {
        col += 8;
        used += 8;
        continue;
      }
      const uint8_t ch = cells[col++].ch;
      const uint32_t word = glyph_[ch];
      if (word == 0) {
        escape_[ch].copy(text + used, escape_[ch].size());
        used += escape_[ch].size();
        continue;
      }
      std::memcpy(text + used, &word, sizeof word);
      used += word >> 24;
    }
    out.write({text, used});
    if (!open_[attr].empty()) out.write("</span>");
  }
}

void HtmlWriter::page(Output& out, const Page& page, int number) const {
  // The parser drops a line end right after <pre>: this one, not the first row.
  out.write("<pre class=\"page\" id=\"page-" + std::to_string(number) + "\">\n");
  for (int r = 0; r < kScreenRows; ++r) {
    if (r > 0) out.put('\n');
    row(out, &page.cells[r * kScreenCols]);
  }
  out.write("</pre>\n");
}

void HtmlWriter::end(Output& out) const { out.write("</body>\n</html>\n"); }

}  // namespace glean
