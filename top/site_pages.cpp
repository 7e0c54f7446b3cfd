/*
 * Builds the site's HTML pages as strings in memory from a SiteContent that is only read. The
 * index and the list pages share the head, the header with its navigation, the foot and one table
 * function, which cuts the rows on the index and not on the list pages. Charts pass through a
 * drawing function that leaves the opening SVG tag unfinished, and then through chart_figure,
 * which completes it and adds the numbers as a table. Text is escaped once, where it enters the
 * markup, so the helpers that take a title, heading or caption expect ready HTML.
 */
#include "top/site_pages.h"

#include <algorithm>
#include <cctype>
#include <variant>

#include "common/glyphs/glyphs.h"

namespace glean {
namespace {

// The pages' own style: no outside font, colours for light and dark, wide
// tables and long names wrapped or scrolled within their box, never the page.
constexpr std::string_view kStyle =
    ":root{color-scheme:light dark;--bg:#fbfbf8;--fg:#1b1b1f;--muted:#55585e;--line:#d3d5d8;"
    "--bar:#2f6db5;--bar2:#c4572a;--link:#0b57a4}\n"
    "@media (prefers-color-scheme:dark){:root{--bg:#121317;--fg:#e9e9ec;--muted:#a9adb4;"
    "--line:#383c44;--bar:#71a9ea;--bar2:#f0a35e;--link:#93c5ff}}\n"
    "*{box-sizing:border-box}\n"
    "html{-webkit-text-size-adjust:100%;text-size-adjust:100%}\n"
    "body{margin:0 auto;max-width:78rem;padding:1rem;background:var(--bg);color:var(--fg);"
    "font:16px/1.45 system-ui,-apple-system,\"Segoe UI\",Roboto,\"DejaVu Sans\",sans-serif;"
    "overflow-wrap:anywhere}\n"
    "h1{font-size:1.6rem;margin:.2rem 0}h2{font-size:1.3rem;margin:1.6rem 0 .6rem;"
    "border-bottom:2px solid var(--line)}\n"
    "a{color:var(--link)}p.meta,figcaption,.none{color:var(--muted)}\n"
    "nav ul{list-style:none;padding:0;margin:.5rem 0;display:flex;flex-wrap:wrap;gap:.3rem 1rem}\n"
    ".grid{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,22rem),1fr));"
    "gap:.5rem 2rem}\n"
    ".box{overflow-x:auto;max-width:100%}\n"
    "table{border-collapse:collapse;width:100%;margin:.3rem 0 1rem}\n"
    "caption{text-align:left;font-weight:600;padding:.2rem 0}\n"
    "th,td{text-align:left;padding:.2rem .45rem;border-bottom:1px solid var(--line);"
    "vertical-align:top}\n"
    "th{font-weight:600}.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}\n"
    // Cells keep their words whole: a table wider than a phone scrolls in
    // its own box, not the page.
    "th,td{overflow-wrap:normal}\n"
    "@media (max-width:30rem){body{padding:.6rem;font-size:15px}th,td{padding:.2rem .25rem}}\n"
    "figure{margin:0 0 1rem}svg{display:block;width:100%;max-width:40rem;height:auto}\n"
    "svg "
    "text{fill:currentColor;font-size:11px}.bar{fill:var(--bar)}.s1{fill:var(--bar2)}.axis{stroke:"
    "var(--muted)}\n"
    "details{margin:.3rem 0}\n";

// Inline styles are the one thing allowed, because the style sheet and the bars' look live in the
// page itself. A script, image or outside font added to a page would be blocked until this line
// permits it.
constexpr std::string_view kPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";

// Alignment follows the column's declared kind, not the cell's content, so a heading and the cells
// under it agree even where a cell is empty.
bool numeric(const Column& column) { return column.kind == CellKind::number; }

// "The Top Leechers": the list's title on the board, and here.
std::string title_of(const ListInfo& list) { return html_escape(list.board_title); }

// The conversion comes first: html_escape expects UTF-8, and the references it adds are then left
// alone. Use this for text from the log or the record, and plain html_escape for text that is
// UTF-8 already.
std::string shown(std::string_view cp437) { return html_escape(cp437_to_utf8(cp437)); }

// The board's name as the record has it; a site made where no node record
// is (the store alone) still has a heading and a title.
std::string board_name(const SiteContent& site) {
  return site.board.empty() ? std::string("The board") : shown(site.board);
}

// A cell that holds neither a number nor text gives an empty string, so its <td> is still written
// and the columns stay in line.
std::string cell_html(const Cell& cell) {
  if (const auto* n = std::get_if<int64_t>(&cell)) return std::to_string(*n);
  if (const auto* text = std::get_if<std::string>(&cell)) return shown(*text);
  return {};
}

// The caption goes in as it stands, since the index passes a link in it; the caller escapes its
// text. Headings and cells are escaped here.
std::string board_table(const ListInfo& list, const PeriodBoard& board, std::string_view caption,
                        int64_t top) {
  std::string out =
      "<div class=\"box\"><table>\n<caption>" + std::string(caption) + "</caption>\n<thead><tr>";
  for (const Column& column : list.columns)
    out += std::string("<th scope=\"col\"") + (numeric(column) ? " class=\"n\"" : "") + ">" +
           html_escape(column.heading) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  int64_t shown_rows = 0;
  // The loop stops at the first row past the limit, so it counts on rows sorted by rank. With top
  // 10 and the ranks 9, 10, 10, 12, both tens are shown and the 12 ends the table. A row counts as
  // ranked when its first cell is a number.
  for (const ListRow& row : board.rows) {
    // A ranked list shows every row of a rank up to `top` (ties may add
    // rows); a list without ranks its first `top` rows; a whole list all.
    const auto* rank = row.empty() ? nullptr : std::get_if<int64_t>(&row.front());
    if (!list.whole && (rank ? *rank > top : shown_rows >= top)) break;
    ++shown_rows;
    out += "<tr>";
    // Bounded by both lengths: cells beyond the known columns are dropped, and a short row simply
    // ends early.
    for (size_t i = 0; i < row.size() && i < list.columns.size(); ++i)
      out += std::string(numeric(list.columns[i]) ? "<td class=\"n\">" : "<td>") +
             cell_html(row[i]) + "</td>";
    out += "</tr>\n";
  }
  out += "</tbody></table></div>\n";
  if (board.rows.empty()) {
    // The copy is made because the first letter is changed to open the sentence. The test for
    // empty guards none[0], and the cast is needed because toupper is undefined for a negative
    // char.
    std::string none(list.none);
    if (!none.empty())
      none[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(none[0])));
    out += "<p class=\"none\">" + html_escape(none) + " in this period.</p>\n";
  }
  return out;
}

// The title must be escaped already, as it is placed in the page unchanged. The body opened here
// is closed by foot(), so a page needs both, in that order.
std::string head(std::string_view title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
         std::string(kPolicy) +
         "\"/>\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
         "<meta name=\"generator\" content=\"gleantop\"/>\n"
         "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"New uploads\" "
         "href=\"uploads.atom\"/>\n<title>" +
         std::string(title) + "</title>\n<style>\n" + std::string(kStyle) +
         "</style>\n</head>\n<body>\n";
}

std::string foot() {
  return "<footer><p class=\"meta\">Made by gleantop from the board's activity "
         "logs.</p></footer>\n</body>\n</html>\n";
}

// The dates follow the name in brackets: two different ends give "(1996-03-09 to 1996-03-15)",
// while equal ends or a start alone give "(1996-03-15)". A period without a start shows its name
// only.
std::string period_heading(const Period& period) {
  std::string text = period.name.empty() ? std::string("The days") : period.name;
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (period.from && period.to && *period.from != *period.to)
    text += " (" + iso_date(*period.from) + " to " + iso_date(*period.to) + ")";
  else if (period.from)
    text += " (" + iso_date(*period.from) + ")";
  return html_escape(text);
}

// Null when the list has no board under that key, which callers must test. The pointer leads into
// the list's own vector and is good only while that is unchanged.
const PeriodBoard* board_of(const ListBoards& list, std::string_view key) {
  for (const PeriodBoard& b : list.periods)
    if (b.key == key) return &b;
  return nullptr;
}

// The same figures as the bars, folded away until opened, so that exact values can be read without
// a pointer to hover with. Labels and headings are UTF-8 and are only escaped.
std::string number_table(const Chart& chart) {
  std::string out =
      "<details><summary>The numbers</summary><div class=\"box\"><table>\n<thead><tr><th "
      "scope=\"col\">" +
      html_escape(chart.label_heading) + "</th>";
  for (const std::string& heading : chart.series)
    out += "<th scope=\"col\" class=\"n\">" + html_escape(heading) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const ChartPoint& point : chart.points) {
    out += "<tr><td>" + html_escape(point.label) + "</td>";
    for (const int64_t value : point.values)
      out += "<td class=\"n\">" + std::to_string(value) + "</td>";
    out += "</tr>\n";
  }
  return out + "</tbody></table></div></details>\n";
}

// "1996-03-15: 3" of one series; "1996-03-15: transfers 3, calls 2" of more.
std::string point_text(const Chart& chart, const ChartPoint& point) {
  // The result is plain text, not HTML; both users escape it, one for a bar's tooltip and one for
  // the chart's description.
  std::string text = point.label + ":";
  for (size_t s = 0; s < point.values.size(); ++s) {
    text += s ? ", " : " ";
    // A single series needs no name, as the chart's title stands for it. The second test keeps a
    // point with more values than headings from reading past the series.
    if (chart.series.size() > 1 && s < chart.series.size()) {
      std::string name = chart.series[s];
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      text += name + " ";
    }
    text += std::to_string(point.values[s]);
  }
  return text;
}

// Columns of bars over the points (days), one bar per series side by side
// (a key above them when there are more), a label under every fifth point.
std::string column_svg(const Chart& chart) {
  constexpr int kWidth = 420, kHeight = 180, kBottom = 160;
  // At least one, because the bar width is divided by it further down.
  const size_t series = std::max<size_t>(1, chart.series.size());
  const int kTop = series > 1 ? 24 : 12;
  // A chart of no points (no call or transfer in its days) has an empty scale.
  int64_t high = 1;
  for (const ChartPoint& point : chart.points)
    for (const int64_t value : point.values) high = std::max(high, value);
  const size_t n = std::max<size_t>(1, chart.points.size());
  // The 40 units at the left are kept for the scale, leaving 380 for the points. Thirty points get
  // a step of 12.67 each; the last starts at 407 and is 10 wide, ending at 417 within the 420.
  const double step = static_cast<double>(kWidth - 40) / static_cast<double>(n);
  std::string out;
  // Key entries stand 110 units apart, at 40 and 150 for two series. The higher top edge of 24
  // chosen above keeps the bars clear of this row.
  if (series > 1)
    for (size_t s = 0; s < series; ++s) {
      const int x = 40 + static_cast<int>(s) * 110;
      out += "<rect class=\"bar" + std::string(s ? " s1" : "") + "\" x=\"" + std::to_string(x) +
             "\" y=\"2\" width=\"10\" height=\"10\"/><text x=\"" + std::to_string(x + 14) +
             "\" y=\"11\">" + html_escape(chart.series[s]) + "</text>\n";
    }
  out += "<line class=\"axis\" x1=\"36\" y1=\"" + std::to_string(kBottom) + "\" x2=\"" +
         std::to_string(kWidth) + "\" y2=\"" + std::to_string(kBottom) + "\"/>\n";
  // The scale has two marks only: the highest value level with the tallest bar's top, and 0 at the
  // axis.
  out += "<text x=\"32\" y=\"" + std::to_string(kTop + 4) + "\" text-anchor=\"end\">" +
         std::to_string(high) + "</text><text x=\"32\" y=\"" + std::to_string(kBottom) +
         "\" text-anchor=\"end\">0</text>\n";
  for (size_t i = 0; i < chart.points.size(); ++i) {
    const ChartPoint& point = chart.points[i];
    const std::string& label = point.label;
    const int x = 40 + static_cast<int>(static_cast<double>(i) * step);
    // Two units of each step stay free as a gap between points, and the series share the rest: a
    // width of 10 gives two bars of 5. The lower bounds of 1 keep bars visible when there are many
    // points.
    const int w = std::max(1, static_cast<int>(step) - 2);
    const int bar = std::max(1, w / static_cast<int>(series));
    const std::string title = "<title>" + html_escape(point_text(chart, point)) + "</title>";
    for (size_t s = 0; s < point.values.size(); ++s) {
      // SVG counts y downwards, so a bar of height h starts at kBottom - h. With one series there
      // are 148 units to fill: a value of 2 where the highest is 8 gives 37, drawn from y 123. As
      // high is at least 1, the division is sound.
      const int h = static_cast<int>(static_cast<double>(point.values[s]) * (kBottom - kTop) /
                                     static_cast<double>(high));
      out += "<rect class=\"bar" + std::string(s ? " s1" : "") + "\" x=\"" +
             std::to_string(x + static_cast<int>(s) * bar) + "\" y=\"" +
             std::to_string(kBottom - h) + "\" width=\"" + std::to_string(bar) + "\" height=\"" +
             std::to_string(h) + "\">" + title + "</rect>\n";
    }
    // A label under every fifth bar and the last, that one ending at its bar's
    // end; a fifth too near the last (their texts would meet) is left out.
    const bool last = i + 1 == chart.points.size();
    // With 30 points the labels fall under 0, 5, 10, 15, 20 and 29; 25 is left out as too near the
    // last. Only the final five characters are drawn, so "1996-03-15" reads "03-15".
    if ((i % 5 == 0 && i + 5 < chart.points.size()) || last)
      out += "<text x=\"" + std::to_string(last ? x + w : x) + "\" y=\"" +
             std::to_string(kHeight - 4) + (last ? "\" text-anchor=\"end\">" : "\">") +
             html_escape(label.size() > 5 ? label.substr(label.size() - 5) : label) + "</text>\n";
  }
  // The opening tag is left without its closing bracket, and there is no </svg>: chart_figure
  // supplies both. The viewBox must stay the first attribute text it can search for.
  return "<svg viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\"" +
         out;
}

// One bar per point, its share of the whole in percent beside it.
std::string share_svg(const Chart& chart) {
  constexpr int kWidth = 420, kRow = 22;
  int64_t total = 0;
  // Only the first series counts in a chart of shares. at() throws for a point without values, so
  // each point must bring one.
  for (const ChartPoint& point : chart.points) total += point.values.at(0);
  // Keeps the divisions below from a zero total when there are no points or all values are 0.
  total = std::max<int64_t>(1, total);
  // A chart without points still gets one row of height, since a viewBox of height 0 would draw
  // nothing.
  const int height = std::max(1, static_cast<int>(chart.points.size())) * kRow;
  std::string out;
  for (size_t i = 0; i < chart.points.size(); ++i) {
    const std::string& label = chart.points[i].label;
    const int64_t value = chart.points[i].values.at(0);
    const int y = static_cast<int>(i) * kRow;
    const int w = static_cast<int>(static_cast<double>(value) * 180.0 / static_cast<double>(total));
    // Worked in tenths of a percent and then rounded: 2 of 3 gives 666, plus 5 is 671, so 67 %.
    // Each share is rounded by itself, so the column need not add up to 100.
    const int percent = static_cast<int>((value * 1000 / total + 5) / 10);
    out += "<text x=\"0\" y=\"" + std::to_string(y + 15) + "\">" +
           html_escape(label.size() > 18 ? label.substr(0, 18) : label) + "</text>";
    // A share too small for one unit still gets a bar of width 1. A full share is 180 wide and
    // ends at 330, which leaves room for its percentage at 336.
    out += "<rect class=\"bar\" x=\"150\" y=\"" + std::to_string(y + 4) + "\" width=\"" +
           std::to_string(std::max(1, w)) + "\" height=\"14\"><title>" + html_escape(label) + ": " +
           std::to_string(value) + "</title></rect>";
    out += "<text x=\"" + std::to_string(156 + w) + "\" y=\"" + std::to_string(y + 15) + "\">" +
           std::to_string(percent) + " %</text>\n";
  }
  return "<svg viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(height) + "\"" + out;
}

std::string chart_figure(const Chart& chart) {
  std::string described;
  for (const ChartPoint& point : chart.points)
    described += (described.empty() ? "" : "; ") + point_text(chart, point);
  // The id names the title and description elements that aria-labelledby points to, so two charts
  // on one page must not share one.
  const std::string id = html_escape(chart.id);
  std::string svg = chart.shares ? share_svg(chart) : column_svg(chart);
  // The opening tag is completed here with its accessible name.
  const size_t tag_end = svg.find('"', svg.find("viewBox=\"") + 9) + 1;
  // Inserted right after the quote that ends the viewBox value, which both drawing functions write
  // in the same form. The title and description come first inside the SVG, ahead of the bars, and
  // give a screen reader the values as text.
  svg.insert(tag_end, " role=\"img\" aria-labelledby=\"" + id + "-title " + id +
                          "-desc\"><title id=\"" + id + "-title\">" + html_escape(chart.title) +
                          "</title><desc id=\"" + id + "-desc\">" +
                          html_escape(described.empty() ? "No data." : described) + "</desc>\n");
  return "<figure>\n" + svg + "</svg>\n<figcaption>" + html_escape(chart.title) +
         "</figcaption>\n" + number_table(chart) + "</figure>\n";
}

std::string navigation(const SiteContent& site, std::string_view here) {
  std::string out = "<nav aria-label=\"Pages\"><ul>\n";
  // The text must be HTML already, as the list titles from title_of are. The file name is compared
  // with the current page's, and a match marks the link as the current page while leaving it a
  // link.
  const auto item = [&](const std::string& file, std::string_view text) {
    out += file == here ? "<li><a href=\"" + file + "\" aria-current=\"page\">" +
                              std::string(text) + "</a></li>\n"
                        : "<li><a href=\"" + file + "\">" + std::string(text) + "</a></li>\n";
  };
  item("index.html", "Home");
  for (const ListBoards& list : site.lists) item(list_file_name(*list.info), title_of(*list.info));
  for (const PageLink& page : site.displays) item(page.file, html_escape(page.text));
  item("stats.json", "Statistics (JSON)");
  item("uploads.atom", "New uploads (Atom feed)");
  return out + "</ul></nav>\n";
}

// The heading is taken as ready HTML, while the two forms of the time are escaped here. `here`
// must be the page's own file name for the navigation to mark it.
std::string page_header(const SiteContent& site, std::string_view heading, std::string_view here) {
  return "<header>\n<h1>" + std::string(heading) +
         "</h1>\n<p class=\"meta\">As of <time datetime=\"" + html_escape(site.as_of_iso) + "\">" +
         html_escape(site.as_of) + "</time></p>\n" + navigation(site, here) + "</header>\n";
}

}  // namespace

// Works byte by byte, which is sound for UTF-8: the five characters are ASCII, and no byte of a
// longer sequence has an ASCII value. Both quotes are covered, so the result also fits inside an
// attribute. Escaping twice would show: "&amp;" would become "&amp;amp;".
std::string html_escape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Links, the navigation's mark for the current page and the list pages themselves all take the
// name from here, so they change together. The list's name goes into the links unescaped and must
// be plain.
std::string list_file_name(const ListInfo& list) {
  return "list-" + std::string(list.name) + ".html";
}

std::string index_page(const SiteContent& site) {
  const std::string board = board_name(site);
  std::string out = head(board) + page_header(site, board, "index.html") + "<main>\n";
  // The newest of the lists that are a board's news, over all time, first;
  // a list the table does not have yet (the calls' last-callers) is left out.
  for (const ListBoards& list : site.lists) {
    const std::string_view id = list.info->name;
    // The test for no periods also guards back() below, which takes the last period as the one
    // over all time. The order of a list's periods therefore matters here.
    if ((id != "new-uploads" && id != "last-callers") || list.periods.empty()) continue;
    const std::string heading = id == "new-uploads" ? "New uploads" : "Last callers";
    out += "<section aria-labelledby=\"" + std::string(id) + "\">\n<h2 id=\"" + std::string(id) +
           "\">" + heading + "</h2>\n" +
           board_table(
               *list.info, list.periods.back(),
               "<a href=\"" + list_file_name(*list.info) + "\">" + title_of(*list.info) + "</a>",
               site.index_top) +
           "</section>\n";
  }
  if (!site.charts.empty()) {
    out +=
        "<section aria-labelledby=\"charts\">\n<h2 id=\"charts\">Charts</h2>\n<div "
        "class=\"grid\">\n";
    for (const Chart& chart : site.charts) out += chart_figure(chart);
    out += "</div>\n</section>\n";
  }
  // The first list decides: a key it lacks gets no section, and its period gives the heading for
  // all lists. Lists without a board for the key are passed over inside the section.
  for (const std::string& key : site.index_periods) {
    const PeriodBoard* first = site.lists.empty() ? nullptr : board_of(site.lists.front(), key);
    if (!first) continue;
    out += "<section aria-labelledby=\"period-" + key + "\">\n<h2 id=\"period-" + key + "\">" +
           period_heading(first->period) + "</h2>\n<div class=\"grid\">\n";
    for (const ListBoards& list : site.lists)
      if (const PeriodBoard* board = board_of(list, key))
        out += "<div>" +
               board_table(*list.info, *board,
                           "<a href=\"" + list_file_name(*list.info) + "#" + key + "\">" +
                               title_of(*list.info) + "</a>",
                           site.index_top) +
               "</div>\n";
    out += "</div>\n</section>\n";
  }
  return out + "</main>\n" + foot();
}

// Each section's id is the bare period key, the target of the index's links such as
// "list-leechers.html#week"; changing one means changing the other. The limit of INT64_MAX shows
// every row.
std::string list_page(const SiteContent& site, const ListBoards& list) {
  const std::string title = title_of(*list.info);
  const std::string file = list_file_name(*list.info);
  std::string out = head(title + " - " + board_name(site)) +
                    page_header(site, title + " - " + board_name(site), file) + "<main>\n";
  for (const PeriodBoard& board : list.periods)
    out += "<section aria-labelledby=\"" + board.key + "\">\n<h2 id=\"" + board.key + "\">" +
           period_heading(board.period) + "</h2>\n" +
           board_table(*list.info, board, title, INT64_MAX) + "</section>\n";
  return out + "</main>\n" + foot();
}

}  // namespace glean
